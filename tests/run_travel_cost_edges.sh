#!/usr/bin/env bash
# The travel-cost subsidy at 0 and 100 percent on the example data:
# - at 0 the printed table is the symmetric matrix with a zero diagonal and
#   the policy costs nothing;
# - at 100 every entry of work regions 2, 3, 5 and 6 prints 0.000000, regions
#   1, 4 and 7 keep their costs, and the policy pays the unscaled costs.
#   run_travel_cost_edges.sh PROGRAM EXAMPLE_DIR
set -u
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$2"/*.txt "$work"/
cd "$work"
"$program" x.txt unused.txt 3 0 > p0.txt || { echo "percent 0: exit status $?"; exit 1; }
"$program" x.txt unused.txt 3 100 > p100.txt || { echo "percent 100: exit status $?"; exit 1; }
table() { awk '/^\| region/{n=NR} n && NR>n+1 && NR<=n+8 {for (i=2;i<=8;i++) printf "%s ", $i; print ""}' "$1"; }
table p0.txt > t0.txt
table p100.txt > t100.txt
status=0
[ "$(wc -l < t0.txt)" -eq 7 ] && [ "$(wc -l < t100.txt)" -eq 7 ] || { echo "no travel-cost table"; exit 1; }
awk '{for (w=1;w<=7;w++) m[NR,w]=$w} END {for (h=1;h<=7;h++) for (w=1;w<=7;w++) {
       if (h==w && m[h,w]!="0.000000") bad=1; if (m[h,w]!=m[w,h]) bad=1 }; exit bad}' t0.txt ||
  { echo "percent 0: the table is not symmetric with a zero diagonal"; status=1; }
paste -d' ' t0.txt t100.txt | awk '{for (w=1;w<=7;w++) {a=$w; b=$(w+7);
       if ((w==2||w==3||w==5||w==6) && b!="0.000000") bad=1;
       if ((w==1||w==4||w==7) && a!=b) bad=1 }} END {exit bad}' ||
  { echo "percent 100: the subsidised columns are not 0 or the others changed"; status=1; }
grep -qx "total cost = 0.000000" p0.txt || { echo "percent 0: the policy costs something"; status=1; }
cost=$(sed -n 's/^total cost = //p' p100.txt)
awk -v c="$cost" 'BEGIN {exit !(c > 0)}' || { echo "percent 100: total cost $cost"; status=1; }
[ $status -eq 0 ] && echo "travel-cost subsidy at 0 and 100 percent as expected"
exit $status

#!/usr/bin/env bash
# Runs the command lines that README.md and docs/*.md show, so that the
# documentation cannot drift from the programs.
#
#   run_doc_commands.sh BIN_DIR SOURCE_DIR [PAGE.md ...]
#   run_doc_commands.sh --self-test
#
# BIN_DIR holds the built programs and goes first on the PATH. Each page gets
# its own scratch copy of SOURCE_DIR/examples/realistic; its commands run
# there in the order of the page, so a file written by one command is there
# for the next. Without PAGE arguments the pages are SOURCE_DIR/README.md and
# SOURCE_DIR/docs/*.md. The pages run one after another: each program runs
# on every processor it may use, and pages run side by side only compete for
# them (on 10 cores the whole run took twice as long and more).
#
# What runs, in a page:
#   ```console      a block of commands. A line that begins with "$ " is a
#                   command, run by bash (with pipefail, standard input
#                   /dev/null). The lines after it, up to the next "$ "
#                   line, describe it:
#     # exit N          the command must end with status N (default 0);
#     # stop after: T   the command is stopped as soon as a line of its
#                       standard output begins with T (its status is then
#                       not checked); it fails if it ends before that;
#     ...               (a line of its own) lines left out: matches nothing
#                       and is not checked;
#     any other line    must appear as a whole line of the command's standard
#                       output or standard error. Trailing blanks and tabs are
#                       ignored on both sides, and "..." inside a line stands
#                       for any text.
#                   Any other line that begins with "#" is an error.
#   ```sh NAME      a script: its lines are written to the file NAME in the
#                   working directory and made executable.
# Every other fenced block (file contents, output samples, the build
# commands) is not run. Indented fences (inside list items) are read with
# their indentation removed.
#
# The run fails if a command fails, ends with another status than shown,
# does not print a line shown, if a block breaks these rules, or if no
# command is found at all.
set -u

if [ "${1:-}" = --self-test ]; then
  self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
  st=$(mktemp -d)
  trap 'rm -rf "$st"' EXIT
  mkdir -p "$st/bin" "$st/src/examples/realistic" "$st/src/docs"
  echo "example content" > "$st/src/examples/realistic/a.txt"
  fence='```'
  page() { printf '%s\n' "$@" | sed "s/FENCE/$fence/" > "$st/src/docs/$name.md"; }
  # Pages that must pass.
  name=good page \
    "Some prose." "" "FENCE" "$ false   (a plain block is not run)" "FENCE" "" \
    "FENCEconsole" "$ echo hello" "hello" "$ cat a.txt" "example content" \
    "$ printf 'a\tb  \n'; echo err >&2" "a	b" "err" \
    "$ echo 'x = 1.5, took: 3.25 s'" "..." "x = 1.5, took: ... s" \
    "$ echo 5 > f" "$ cat f" "5" "$ exit 3" "# exit 3" "$ cat" "FENCE" "" \
    "   FENCEsh twice.sh" "   #!/usr/bin/env bash" "   echo \$((2 * \$1))" "   FENCE" \
    "   FENCEconsole" "   $ ./twice.sh 21" "   42" "   FENCE" \
    "FENCEconsole" "$ for i in 1 2 3 4 5 6 7 8 9 10; do echo step \$i; echo \$i > last; sleep 1; done" \
    "# stop after: step 2" "step 1" "$ sleep 2; cat last" "2" "FENCE"
  failures=0
  expect() {  # expect STATUS PAGE...: one run over the PAGEs must pass (0) or fail (1)
    local want=$1 s
    shift
    "$self" "$st/bin" "$st/src" "${@/#/$st/src/docs/}" > "$st/log" 2>&1
    s=$?
    if { [ "$want" = 0 ] && [ $s != 0 ]; } || { [ "$want" = 1 ] && [ $s != 1 ]; }; then
      echo "self-test: pages $* gave status $s, expected $want"; cat "$st/log"; failures=$((failures + 1))
    else
      echo "self-test: $* -> $(grep -m1 '^FAIL' "$st/log" || tail -n 1 "$st/log")"
    fi
  }
  expect 0 good.md
  # Every command of the page ran (a command that read the page as its
  # standard input would end the page early).
  grep -qx '11 documented commands run, 0 failures' "$st/log" ||
    { echo "self-test: good.md did not run its 11 commands"; failures=$((failures + 1)); }
  # Pages that must fail, one fault each.
  name=wrong_line page "FENCEconsole" "$ echo hello" "hullo" "FENCE"; expect 1 wrong_line.md
  name=partial_line page "FENCEconsole" "$ echo hello world" "hello" "FENCE"; expect 1 partial_line.md
  name=wildcard page "FENCEconsole" "$ echo 'x = 1.5, took: 3 s'" "x = 1.6, took: ... s" "FENCE"; expect 1 wildcard.md
  name=status page "FENCEconsole" "$ false" "FENCE"; expect 1 status.md
  name=wrong_status page "FENCEconsole" "$ exit 2" "# exit 255" "FENCE"; expect 1 wrong_status.md
  name=pipe page "FENCEconsole" "$ false | cat" "FENCE"; expect 1 pipe.md
  name=directive page "FENCEconsole" "$ true" "# exits 0" "FENCE"; expect 1 directive.md
  name=no_command page "FENCEconsole" "hello" "FENCE"; expect 1 no_command.md
  name=nothing page "Only prose." "FENCE" "$ true" "FENCE"; expect 1 nothing.md
  name=unclosed page "FENCEconsole" "$ true"; expect 1 unclosed.md
  name=never_stops page "FENCEconsole" "$ echo a" "# stop after: b" "FENCE"; expect 1 never_stops.md
  name=stale page "FENCEconsole" "$ cat f" "5" "FENCE"; expect 1 good.md stale.md
  # A failing page fails the run, also when a passing page comes after it.
  expect 1 wrong_line.md good.md
  if [ $failures != 0 ]; then echo "self-test: $failures failures"; exit 1; fi
  echo "self-test: all cases behave"
  exit 0
fi

if [ $# -lt 2 ]; then
  echo "usage: $0 BIN_DIR SOURCE_DIR [PAGE.md ...] | --self-test" >&2
  exit 2
fi
bin_dir=$(cd "$1" && pwd) || exit 2
source_dir=$(cd "$2" && pwd) || exit 2
shift 2
if [ $# -gt 0 ]; then
  pages=("$@")
else
  pages=("$source_dir/README.md" "$source_dir"/docs/*.md)
fi
export PATH="$bin_dir:$PATH"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM

failures=0
failures_before=0
commands=0
fail() {  # fail LOCATION MESSAGE
  echo "FAIL $1: $2"
  failures=$((failures + 1))
}

# The current command, filled while its lines are read.
cmd=''
where=''
expect_status=0
stop_after=''
expected=()

# Runs the current command in the page's working folder and checks it.
run_command() {
  [ -n "$cmd" ] || return 0
  commands=$((commands + 1))
  local out=$scratch/cmd.out err=$scratch/cmd.err status start=$SECONDS
  echo "$where: \$ $cmd"
  if [ -n "$stop_after" ]; then
    (cd "$work" && exec setsid bash -o pipefail -c "$cmd") < /dev/null > "$out" 2> "$err" &
    local pid=$! seen=0
    while kill -0 $pid 2> /dev/null; do
      if awk -v t="$stop_after" 'index($0, t) == 1 { found = 1; exit } END { exit !found }' "$out"; then
        seen=1
        break
      fi
      sleep 0.2
    done
    kill -TERM -- -$pid 2> /dev/null
    wait $pid 2> /dev/null
    [ $seen = 1 ] || awk -v t="$stop_after" 'index($0, t) == 1 { found = 1 } END { exit !found }' "$out" ||
      fail "$where" "ended before a line beginning with \"$stop_after\""
  else
    (cd "$work" && bash -o pipefail -c "$cmd") < /dev/null > "$out" 2> "$err"
    status=$?
    [ "$status" = "$expect_status" ] || fail "$where" "exit status $status, the page shows $expect_status"
  fi
  echo "    $((SECONDS - start)) s"
  # Both streams, trailing blanks removed, for the line checks.
  local printed=$scratch/cmd.printed line pattern
  cat "$out" "$err" | sed 's/[[:blank:]]*$//' > "$printed"
  for line in "${expected[@]+"${expected[@]}"}"; do
    line=$(printf '%s' "$line" | sed 's/[[:blank:]]*$//')
    [ "$line" = "..." ] && continue
    if [[ $line == *...* ]]; then
      # Literal pieces joined by ".*"; the pieces' regex characters escaped.
      pattern=$(printf '%s' "$line" | sed -e 's/[[\.*^$]/\\&/g' -e 's/\\\.\\\.\\\./.*/g')
      grep -qx -e "$pattern" "$printed" || fail "$where" "no line matching \"$line\""
    else
      grep -qxF -e "$line" "$printed" || fail "$where" "no line \"$line\""
    fi
  done
  if [ $failures -gt $failures_before ]; then
    echo "--- standard output (last 20 lines):"; tail -n 20 "$out"
    echo "--- standard error (last 20 lines):"; tail -n 20 "$err"
    echo "---"
  fi
  failures_before=$failures
  cmd=''
  expect_status=0
  stop_after=''
  expected=()
}

for page in "${pages[@]}"; do
  name=${page#"$source_dir"/}
  work=$scratch/work
  rm -rf "$work"
  mkdir "$work"
  cp -R "$source_dir"/examples/realistic/. "$work"/
  # The page as it is now: an edit made while the run goes on must not shift
  # the lines still to be read.
  cp "$page" "$scratch/page.md"
  page_start=$SECONDS
  page_commands=$commands
  page_failures=$failures
  block=''      # '', console, script or other
  indent=''
  script=''
  number=0
  while IFS= read -r raw || [ -n "$raw" ]; do
    number=$((number + 1))
    if [ -z "$block" ]; then
      if [[ $raw =~ ^([ ]*)\`\`\`(.*)$ ]]; then
        indent=${BASH_REMATCH[1]}
        info=${BASH_REMATCH[2]}
        if [ "$info" = console ]; then
          block=console
        elif [[ $info =~ ^sh\ +([^ ]+)\ *$ ]]; then
          block=script
          script=${BASH_REMATCH[1]}
          : > "$work/$script"
        else
          block=other
        fi
        opened=$number
      fi
      continue
    fi
    line=${raw#"$indent"}
    if [[ $line =~ ^[\ ]*\`\`\`[\ ]*$ ]]; then
      [ "$block" = console ] && run_command
      [ "$block" = script ] && chmod +x "$work/$script"
      block=''
      continue
    fi
    case $block in
      script) printf '%s\n' "$line" >> "$work/$script" ;;
      console)
        if [[ $line == '$ '* ]]; then
          run_command
          cmd=${line#'$ '}
          where=$name:$number
        elif [ -z "$cmd" ]; then
          fail "$name:$number" "a console block must begin with a \"\$ \" command line"
        elif [[ $line =~ ^#\ exit\ ([0-9]+)$ ]]; then
          expect_status=${BASH_REMATCH[1]}
        elif [[ $line == '# stop after: '?* ]]; then
          stop_after=${line#'# stop after: '}
        elif [[ $line == '#'* ]]; then
          fail "$name:$number" "unknown directive \"$line\""
        else
          expected+=("$line")
        fi
        ;;
    esac
  done < "$scratch/page.md"
  if [ -n "$block" ]; then
    fail "$name:$opened" "the fenced block is not closed"
  fi
  echo "$name: $((commands - page_commands)) commands, $((failures - page_failures)) failures, $((SECONDS - page_start)) s"
done

if [ $commands = 0 ]; then
  echo "FAIL: no command found in ${pages[*]}"
  exit 1
fi
echo "$commands documented commands run, $failures failures"
[ $failures = 0 ]

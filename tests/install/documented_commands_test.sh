#!/usr/bin/env bash
# The commands the man page (EXAMPLES) and the README ("Try the command") show, run as written
# against the virtual printer: the man page's with the installed tree, the README's from the
# source folder with this build's command. Only what a test must change is changed: the fixed
# port 9100 becomes a free one, the folders under /tmp become the test's, the background printer
# writes what it prints to a file (its port is read there), and paths name the installed tree.
source "$(dirname "$0")/common.sh"
prefix="$scratch/prefix"
cmake --install "$ZQRP_BUILD_DIR" --prefix "$prefix" > "$scratch/install.log"
unset ZQRP_HOME

# The example lines of the man page: the no-fill blocks of its EXAMPLES section, unescaped.
man_commands() {
  sed -n '/^\.SH EXAMPLES/,/^\.SH FILES/p' "$ZQRP_SOURCE_DIR/docs/zqrp.1" |
    sed -n '/^\.nf/,/^\.fi/p' | grep -v '^\.' | sed -e 's/\\-/-/g'
}
# The indented block after the README's "Try the command" paragraph.
readme_commands() {
  awk '/^Try the command/ {found = 1; next}
       found && /^    / {print substr($0, 5); block = 1; next}
       found && block && !/^    / {exit}' "$ZQRP_SOURCE_DIR/README.md"
}

# Runs the lines of standard input in folder DIR (its paper, till and picture in OUT), zqrp
# being the command ZQRP and /usr/share/doc/zqrp the folder DOC: run_as_written NAME ZQRP_WORD
# ZQRP DOC DIR OUT.
run_as_written() {
  local name=$1 word=$2 zqrp=$3 doc=$4 dir=$5 out=$6 script="$6/commands.sh"
  mkdir -p "$out"
  {
    echo 'set -euo pipefail'
    echo "cd '$dir'"
    while IFS= read -r line; do
      line=${line//\/tmp\/paper/$out\/paper}
      line=${line//\/tmp\/till/$out\/till}
      line=${line//\/tmp\/receipt.png/$out\/receipt.png}
      line=${line//\/usr\/share\/doc\/zqrp/$doc}
      line=$(sed -E "s#(^|[ =])$word #\\1$zqrp #" <<< "$line")
      if [[ $line == *' &' ]]; then
        # The printer in the background: on a free port, which its first line tells.
        echo "${line% &} > '$out/printer.log' 2>&1 &"
        echo 'printer=$!; trap "kill \$printer 2>/dev/null || true" EXIT'
        echo "for _ in \$(seq 600); do grep -q '^listening on' '$out/printer.log' && break; sleep 0.05; done"
        echo "port=\$(sed -n 's/^listening on .*:\\([0-9]*\\)\$/\\1/p' '$out/printer.log')"
      else
        # After the printer started, 9100 is the port it took.
        echo "${line//9100/\$port}"
        # A receipt is printed once the printer has the job.
        if [[ $line == *' call '* ]]; then
          echo "for _ in \$(seq 600); do grep -q '^job 2:' '$out/printer.log' && break; sleep 0.05; done"
        fi
      fi
    done
  } > "$script"
  # The printer's line takes port 0 (a free one) in place of 9100.
  sed -i '/ printer /s/9100/0/' "$script"
  bash "$script" > "$out/output.txt" 2>&1 || {
    echo "$name: the commands failed:" && cat "$script" "$out/output.txt" "$out/printer.log"
    return 1
  }
  check_receipt "$out/paper"
  # cat showed the receipt, render drew it at the 48 characters of the OPEN request.
  grep -q 'Documento N: 0001-0001' "$out/output.txt"
  expect_eq "$name: render" "$(grep '^/.*receipt.png: ' "$out/output.txt" | sed -E 's/: [0-9]+ bytes/: N bytes/')" \
    "$out/receipt.png: N bytes, image, 48 characters a line"
  expect_eq "$name: picture" "$(head -c 4 "$out/receipt.png" | tail -c 3)" "PNG"
}

man_commands | run_as_written "man page" zqrp "$prefix/bin/zqrp" "$prefix/share/doc/zqrp" \
  "$scratch" "$scratch/man"
readme_commands | run_as_written README build/release/zqrp "$ZQRP_BUILD_DIR/zqrp" \
  "$prefix/share/doc/zqrp" "$ZQRP_SOURCE_DIR" "$scratch/readme"

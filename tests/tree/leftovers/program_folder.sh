#!/usr/bin/env bash
# The program folder a user plays from, as the build made it, before and after the tests:
#   program_folder.sh record <folder> <list>    writes what the folder holds into <list>
#   program_folder.sh compare <folder> <list>   fails, naming them, when entries were added,
#                                               removed or written since
# An entry is its path, kind, size, modification time and link target; a folder's time changes
# when anything is made or removed in it, even for a moment.
set -euo pipefail
mode=$1 folder=$2 list=$3

entries() {
  (cd "$folder" && find . -printf '%p\t%y\t%s\t%T@\t%l\n' | LC_ALL=C sort)
}

case $mode in
  record)
    mkdir -p "$(dirname "$list")"
    # Written aside and moved in: a run beside this one may be reading the list.
    entries > "$list.$$"
    mv -f "$list.$$" "$list"
    ;;
  compare)
    if [ ! -f "$list" ]; then
      echo "no record of $folder ($list)"
      exit 1
    fi
    if ! changes=$(diff "$list" <(entries)); then
      echo "the tests changed the program folder $folder"
      echo "(< as the build made it, > after the tests; path, kind, size, time, link):"
      echo "$changes" | grep '^[<>]' | head -200
      exit 1
    fi
    echo "$folder as the build made it"
    ;;
  *)
    echo "usage: $0 record|compare <folder> <list>" >&2
    exit 2
    ;;
esac

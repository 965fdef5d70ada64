#!/usr/bin/env bash
# Every input file of every bundled example validates against the schema of its kind (by its root
# element); a file whose kind has no schema fails too.
set -u
schema_dir=$1
examples=$2
status=0
count=0
for file in "$examples"/*/*.xml; do
    root=$(xmllint --xpath 'name(/*)' "$file" 2>/dev/null)
    case "$root" in
        ZENgcfm) kind=ini ;;
        geometry) kind=geometry ;;
        persons) kind=persons ;;
        routing) kind=routing ;;
        traffic) kind=traffic ;;
        trajectoriesDataset) continue ;; # an output of a run, not an input
        *) echo "FAIL: $file: root <$root> has no schema"; status=1; continue ;;
    esac
    if ! xmllint --noout --schema "$schema_dir/$kind.xsd" "$file"; then
        status=1
    fi
    count=$((count + 1))
done
if [ "$count" -lt 12 ]; then
    echo "FAIL: only $count example files found in $examples"
    status=1
fi
exit $status

# What the benchmark commands share; sourced by them.

# The median of the numbers on standard input, one a line.
median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# A field of the JSON objects in FILE, one a line, as window_step_cost
# writes them: FIELD's value from each object.
field() {
    jq -r ".$2" "$1"
}

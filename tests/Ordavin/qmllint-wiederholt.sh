#!/bin/sh
# Runs qmllint with the given arguments. Qt 6.4's qmllint now and then crashes in its compiler pass (a read
# past a buffer that depends on the memory layout); a crash says nothing about the files, so it runs again.
# A warning or error in a file still fails at once.
code=0
for versuch in 1 2 3; do
    "$@"
    code=$?
    [ "$code" -lt 128 ] && exit "$code"
    echo "qmllint ist abgestürzt (Code $code, Versuch $versuch)" >&2
done
exit "$code"

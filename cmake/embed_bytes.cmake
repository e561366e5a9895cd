# cmake -DINPUT=file -DOUTPUT=file.inc -P embed_bytes.cmake
#
# Writes the bytes of INPUT as a comma-separated list of unsigned char values,
# to be included between the braces of an array initialiser. The output is
# rewritten only when it changes, so an unchanged input rebuilds nothing.
cmake_minimum_required(VERSION 3.25)

file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}.tmp" "${bytes}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")

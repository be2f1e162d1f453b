# cmake -DIN=FILE -DOUT=FILE -DNAME=IDENT -P embed_bytes.cmake: writes the
# bytes of IN as the C++ array `NAME` (unsigned char) to OUT.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUT}" "// Generated from ${IN}; do not edit.\n"
  "inline constexpr unsigned char ${NAME}[${size}] = {\n${bytes}\n};\n")

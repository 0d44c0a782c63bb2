# cmake -DIN=<script> -DOUT=<file> -P strip_comments.cmake: writes the script with each line that
# holds only a // comment left empty, so the page fetches fewer bytes and the lines keep the
# numbers of the source.
file(READ "${IN}" _text)
string(REGEX REPLACE "^[ \t]*//[^\n]*" "" _text "${_text}")
string(REGEX REPLACE "\n[ \t]*//[^\n]*" "\n" _text "${_text}")
file(WRITE "${OUT}.tmp" "${_text}")
file(RENAME "${OUT}.tmp" "${OUT}")

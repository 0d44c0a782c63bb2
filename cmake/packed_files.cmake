# The files packed into the executable: the web kit both pages load (platform/web) as kit/<path>,
# the mail application's web folder as web/<path>, the documents module's as docs/<path> (with
# pdf.js as docs/pdfjs/…), its demo forms as docsdemo/<path>, the PDF filler's font as
# pdffonts/Roboto-Regular.ttf, and the font files the kit's fonts.css names
# (kit/fonts/<package>/<file>) from the npm packages in node_modules, with each package's
# licence. One generated source holds them all as a single block of bytes (.incbin) with
# a sorted name table; platform/packed.cpp reads it.

set(_web ${CMAKE_SOURCE_DIR}/brinmar-mail/web)
# Entries are "<name><SEP><file>", SEP below every character of a name, so sorting the entries
# sorts the names ("a.mjs" before "a.mjs.map").
string(ASCII 1 _sep)
set(_entries)
file(GLOB_RECURSE _files CONFIGURE_DEPENDS RELATIVE ${_web} ${_web}/*)
foreach(f IN LISTS _files)
  list(APPEND _entries "web/${f}${_sep}${_web}/${f}")
endforeach()

# The web kit as kit/<path>: one copy, served at the same address to both pages.
set(_kit ${CMAKE_SOURCE_DIR}/platform/web)
file(GLOB_RECURSE _files CONFIGURE_DEPENDS RELATIVE ${_kit} ${_kit}/*)
foreach(f IN LISTS _files)
  list(APPEND _entries "kit/${f}${_sep}${_kit}/${f}")
endforeach()

# The documents module's web folder as docs/<path>.
set(_docsweb ${CMAKE_SOURCE_DIR}/brinmar-docs/web)
file(GLOB_RECURSE _files CONFIGURE_DEPENDS RELATIVE ${_docsweb} ${_docsweb}/*)
foreach(f IN LISTS _files)
  list(APPEND _entries "docs/${f}${_sep}${_docsweb}/${f}")
endforeach()

# The pdf.js build the documents module serves as docs/pdfjs/… (the attachment editor draws page
# thumbnails with it), with its licence.
set(_pdfjs ${CMAKE_SOURCE_DIR}/node_modules/pdfjs-dist)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/package-lock.json)
foreach(f build/pdf.min.js build/pdf.worker.min.js LICENSE)
  get_filename_component(_n ${f} NAME)
  if(EXISTS ${_pdfjs}/${f})
    list(APPEND _entries "docs/pdfjs/${_n}${_sep}${_pdfjs}/${f}")
  else()
    message(WARNING "packed files: ${_pdfjs}/${f} missing (run scripts/install-deps); no PDF thumbnails")
  endif()
endforeach()

# The recognition engine of scans as docs/ocr/…: Tesseract's LSTM-only WebAssembly build as
# tess.js/tess.wasm (the worker points its loader at tess.wasm) with its licence, the English
# data as the npm package ships it gzipped, and Debian's Russian data gzipped here.
set(_tess ${CMAKE_SOURCE_DIR}/node_modules/tesseract.js-core)
set(_ocr_files
    "tess.js=${_tess}/tesseract-core-lstm.js"
    "tess.wasm=${_tess}/tesseract-core-lstm.wasm"
    "LICENSE=${_tess}/LICENSE"
    "eng.traineddata.gz=${CMAKE_SOURCE_DIR}/node_modules/@tesseract.js-data/eng/4.0.0_best_int/eng.traineddata.gz")
set(_rus /usr/share/tesseract-ocr/5/tessdata/rus.traineddata)
set(_rusgz ${CMAKE_BINARY_DIR}/ocr/rus.traineddata.gz)
if(EXISTS ${_rus})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_rus})
  if(NOT EXISTS ${_rusgz} OR ${_rus} IS_NEWER_THAN ${_rusgz})
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/ocr)
    execute_process(COMMAND gzip -9 -n -c ${_rus} OUTPUT_FILE ${_rusgz} RESULT_VARIABLE _gz)
    if(NOT _gz EQUAL 0)
      file(REMOVE ${_rusgz})
    endif()
  endif()
endif()
list(APPEND _ocr_files "rus.traineddata.gz=${_rusgz}")
foreach(e IN LISTS _ocr_files)
  string(REGEX REPLACE "=.*$" "" _n "${e}")
  string(REGEX REPLACE "^[^=]*=" "" _f "${e}")
  if(EXISTS ${_f})
    list(APPEND _entries "docs/ocr/${_n}${_sep}${_f}")
  else()
    message(WARNING "packed files: ${_f} missing (run scripts/install-deps); scans are not recognised")
  endif()
endforeach()

# The translation engine of the mail pages as mtassets/…: npm @browsermt/bergamot-translator's
# engine script, its WebAssembly module gzipped here, and the pack catalogue
# (brinmar-mail/mtassets). Built-in packs would lie in mtassets/models/<pair without "_">/.
set(_bmt ${CMAKE_SOURCE_DIR}/node_modules/@browsermt/bergamot-translator/worker)
set(_bmtwasm ${_bmt}/bergamot-translator-worker.wasm)
set(_bmtgz ${CMAKE_BINARY_DIR}/mtassets/bergamot-translator.wasm.gz)
if(EXISTS ${_bmtwasm})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_bmtwasm})
  if(NOT EXISTS ${_bmtgz} OR ${_bmtwasm} IS_NEWER_THAN ${_bmtgz})
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/mtassets)
    execute_process(COMMAND gzip -9 -n -c ${_bmtwasm} OUTPUT_FILE ${_bmtgz} RESULT_VARIABLE _gz)
    if(NOT _gz EQUAL 0)
      file(REMOVE ${_bmtgz})
    endif()
  endif()
endif()
set(_mt_files
    "bergamot-translator.js=${_bmt}/bergamot-translator-worker.js"
    "bergamot-translator.wasm.gz=${_bmtgz}")
foreach(e IN LISTS _mt_files)
  string(REGEX REPLACE "=.*$" "" _n "${e}")
  string(REGEX REPLACE "^[^=]*=" "" _f "${e}")
  if(EXISTS ${_f})
    list(APPEND _entries "mtassets/${_n}${_sep}${_f}")
  else()
    message(WARNING "packed files: ${_f} missing (run scripts/install-deps); no offline translation")
  endif()
endforeach()
set(_mtown ${CMAKE_SOURCE_DIR}/brinmar-mail/mtassets)
file(GLOB_RECURSE _files CONFIGURE_DEPENDS RELATIVE ${_mtown} ${_mtown}/*)
foreach(f IN LISTS _files)
  list(APPEND _entries "mtassets/${f}${_sep}${_mtown}/${f}")
endforeach()

# The documents module's demo forms and sample particulars files as docsdemo/<path>.
set(_docsdemo ${CMAKE_SOURCE_DIR}/brinmar-docs/demo)
file(GLOB_RECURSE _files CONFIGURE_DEPENDS RELATIVE ${_docsdemo} ${_docsdemo}/demoforms/*
     ${_docsdemo}/testdata/particulars/*)
foreach(f IN LISTS _files)
  list(APPEND _entries "docsdemo/${f}${_sep}${_docsdemo}/${f}")
endforeach()

# The kit's fonts.css names the fonts; each file is packed once, as kit/fonts/….
set(_urls)
foreach(_fcss ${_kit}/fonts.css)
  if(EXISTS ${_fcss})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_fcss})
    file(READ ${_fcss} _css)
    string(REGEX MATCHALL "url\\(fonts/[a-z0-9-]+/[A-Za-z0-9._-]+\\)" _found "${_css}")
    list(APPEND _urls ${_found})
  endif()
endforeach()
list(REMOVE_DUPLICATES _urls)
set(_packages)
foreach(u IN LISTS _urls)
  string(REGEX REPLACE "^url\\(fonts/([a-z0-9-]+)/([A-Za-z0-9._-]+)\\)$" "\\1;\\2" _parts "${u}")
  list(GET _parts 0 _pkg)
  list(GET _parts 1 _file)
  set(_src ${CMAKE_SOURCE_DIR}/node_modules/@fontsource/${_pkg}/files/${_file})
  if(EXISTS ${_src})
    list(APPEND _entries "kit/fonts/${_pkg}/${_file}${_sep}${_src}")
    list(APPEND _packages ${_pkg})
  else()
    message(WARNING "packed files: ${_src} missing (run scripts/install-deps); the page falls back to system fonts")
  endif()
endforeach()
list(REMOVE_DUPLICATES _packages)
foreach(p IN LISTS _packages)
  set(_lic ${CMAKE_SOURCE_DIR}/node_modules/@fontsource/${p}/LICENSE)
  if(EXISTS ${_lic})
    list(APPEND _entries "kit/fonts/${p}/LICENSE${_sep}${_lic}")
  endif()
endforeach()
# The user guides (made by scripts/make-guides.py) as guides/<file>.
set(_guides ${CMAKE_SOURCE_DIR}/brinmar-mail/guides)
file(GLOB _files CONFIGURE_DEPENDS RELATIVE ${_guides} ${_guides}/*)
foreach(f IN LISTS _files)
  list(APPEND _entries "guides/${f}${_sep}${_guides}/${f}")
endforeach()
# The PDF filler's own font (Debian's fonts-roboto-unhinted) as pdffonts/Roboto-Regular.ttf.
set(_roboto /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf)
if(EXISTS ${_roboto})
  list(APPEND _entries "pdffonts/Roboto-Regular.ttf${_sep}${_roboto}")
else()
  message(WARNING "packed files: ${_roboto} missing (run scripts/install-deps); PDF fields get no Cyrillic font")
endif()
list(REMOVE_DUPLICATES _entries)
list(SORT _entries)

# The pages' own scripts and style sheets are packed without their comments, line for line
# (strip_comments.cmake, made at build time into packed_web/<name>); everything else as it is.
set(PACKED_GEN)
set(_stripped)
foreach(e IN LISTS _entries)
  string(REGEX REPLACE "${_sep}.*$" "" _name "${e}")
  if(_name MATCHES "^(web|kit|docs|docs/ocr)/[^/]+\\.(js|css)$")
    string(REGEX REPLACE "^[^${_sep}]*${_sep}" "" _src "${e}")
    set(_out ${CMAKE_BINARY_DIR}/packed_web/${_name})
    add_custom_command(OUTPUT ${_out}
      COMMAND ${CMAKE_COMMAND} -DIN=${_src} -DOUT=${_out} -P ${CMAKE_SOURCE_DIR}/cmake/strip_comments.cmake
      DEPENDS ${_src} ${CMAKE_SOURCE_DIR}/cmake/strip_comments.cmake VERBATIM)
    list(APPEND PACKED_GEN ${_out})
    list(APPEND _stripped "${_name}${_sep}${_out}")
  else()
    list(APPEND _stripped "${e}")
  endif()
endforeach()
set(_entries ${_stripped})

set(_asm "")
set(_names "")
set(_deps)
set(_i 0)
foreach(e IN LISTS _entries)
  string(REGEX REPLACE "${_sep}.*$" "" _name "${e}")
  string(REGEX REPLACE "^[^${_sep}]*${_sep}" "" _path "${e}")
  if(_path MATCHES "[\"\\\\\n]" OR _name MATCHES "[\"\\\\\n]")
    message(FATAL_ERROR "packed files: unusable file name ${_path}")
  endif()
  string(APPEND _asm "    \".Lbp${_i}: .incbin \\\"${_path}\\\"\\n\"\n    \".Lbp${_i}e:\\n\"\n")
  string(APPEND _names "    \"${_name}\",\n")
  list(APPEND _deps ${_path})
  math(EXPR _i "${_i} + 1")
endforeach()
set(_spans "")
math(EXPR _last "${_i} - 1")
if(_i GREATER 0)
  foreach(k RANGE ${_last})
    string(APPEND _spans "    \".quad .Lbp${k} - brinmar_packed_blob, .Lbp${k}e - .Lbp${k}\\n\"\n")
  endforeach()
endif()

set(PACKED_SRC ${CMAKE_BINARY_DIR}/packed_files.cpp)
file(CONFIGURE OUTPUT ${PACKED_SRC} CONTENT [=[
// Generated by cmake/packed_files.cmake: do not edit.
#include <cstddef>
#include <cstdint>

__asm__(
    ".section .rodata\n"
    ".balign 16\n"
    ".globl brinmar_packed_blob\n"
    "brinmar_packed_blob:\n"
@_asm@    ".balign 8\n"
    ".globl brinmar_packed_spans\n"
    "brinmar_packed_spans:\n"
@_spans@    ".quad 0, 0\n"
    ".previous\n");

extern "C" {
extern const unsigned char brinmar_packed_blob[];
extern const uint64_t brinmar_packed_spans[];
extern const char* const brinmar_packed_names[];
extern const size_t brinmar_packed_count;
const char* const brinmar_packed_names[] = {
@_names@    nullptr};
const size_t brinmar_packed_count = @_i@;
}
]=] @ONLY)
set_source_files_properties(${PACKED_SRC} PROPERTIES OBJECT_DEPENDS "${_deps}")

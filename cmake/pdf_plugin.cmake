# The PDF code over qpdf: the documents module's and the mail application's. The program carries
# it as a shared object of its own (brinmar-pdf.so, packed into the executable by
# cmake/pdflib_pack.sh and loaded from memory on the first PDF call: platform/pdf_plugin.cpp),
# so that a start loads neither qpdf nor the TLS library and the eight more it pulls in. The
# calls between the two parts go through a table each (pdf/pdflib.h, shell/pdflib.h). Tests,
# benchmarks, tools and fuzz targets link the code directly (brinmar_pdf_direct); a benchmark
# takes it from archives, so one that makes no PDF call loads neither library, as the program.
set(PDF_DOCS_SRC
  brinmar-docs/pdf/content.cpp brinmar-docs/pdf/fill.cpp brinmar-docs/pdf/font.cpp
  brinmar-docs/pdf/objects.cpp brinmar-docs/pdf/open.cpp brinmar-docs/pdf/overlay.cpp
  brinmar-docs/pdf/pageimage.cpp)
set(PDF_MAIL_SRC brinmar-mail/folders/folder_pdftext.cpp brinmar-mail/mailwork/att_pdf.cpp)
set(PDF_ENTRY_SRC brinmar-docs/pdf/pdflib_entry.cpp brinmar-mail/shell/pdflib_entry.cpp)
set(PDF_LOAD_SRC platform/pdf_plugin.cpp brinmar-docs/pdf/pdflib_load.cpp
  brinmar-mail/shell/pdflib_load.cpp)
set(PDF_ALL_SRC)
foreach(f IN LISTS PDF_DOCS_SRC PDF_MAIL_SRC PDF_ENTRY_SRC PDF_LOAD_SRC)
  list(APPEND PDF_ALL_SRC ${CMAKE_SOURCE_DIR}/${f})
endforeach()

# Called after the three static libraries are defined.
function(brinmar_pdf_targets)
  add_library(pdf_docs_obj OBJECT ${PDF_DOCS_SRC})
  target_link_libraries(pdf_docs_obj PUBLIC brinmar_docs PkgConfig::QPDF)
  add_library(pdf_mail_obj OBJECT ${PDF_MAIL_SRC})
  target_link_libraries(pdf_mail_obj PUBLIC brinmar_mail PkgConfig::QPDF)
  add_library(pdf_entry_obj OBJECT ${PDF_ENTRY_SRC})
  target_link_libraries(pdf_entry_obj PUBLIC brinmar_mail PkgConfig::QPDF)
  set_target_properties(pdf_docs_obj pdf_mail_obj pdf_entry_obj PROPERTIES
    POSITION_INDEPENDENT_CODE ON)
  # The same objects as archives, for the benchmarks.
  add_library(pdf_docs_lib STATIC EXCLUDE_FROM_ALL $<TARGET_OBJECTS:pdf_docs_obj>)
  target_link_libraries(pdf_docs_lib PUBLIC brinmar_docs PkgConfig::QPDF)
  add_library(pdf_mail_lib STATIC EXCLUDE_FROM_ALL $<TARGET_OBJECTS:pdf_mail_obj>)
  target_link_libraries(pdf_mail_lib PUBLIC brinmar_mail pdf_docs_lib PkgConfig::QPDF)

  # The shared object: its own calls bind within it; what it takes from the program is found in
  # the program when it is loaded.
  add_library(brinmar_pdf MODULE $<TARGET_OBJECTS:pdf_docs_obj> $<TARGET_OBJECTS:pdf_mail_obj>
    $<TARGET_OBJECTS:pdf_entry_obj>)
  set_target_properties(brinmar_pdf PROPERTIES PREFIX "" OUTPUT_NAME brinmar-pdf
    LINKER_LANGUAGE CXX)
  target_link_libraries(brinmar_pdf PRIVATE PkgConfig::QPDF ZLIB::ZLIB fmt::fmt)
  target_link_options(brinmar_pdf PRIVATE -Wl,-Bsymbolic-functions)

  set(out ${CMAKE_BINARY_DIR}/pdflib)
  add_custom_command(
    OUTPUT ${out}/brinmar-pdf.so ${out}/pdflib_image.cpp ${out}/pdflib_extern.ld
      ${out}/pdflib_exports.list
    COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/pdflib_pack.sh ${CMAKE_OBJCOPY} $<TARGET_FILE:brinmar_pdf>
      ${out} $<TARGET_FILE:platform> $<TARGET_FILE:brinmar_docs> $<TARGET_FILE:brinmar_mail>
    DEPENDS brinmar_pdf platform brinmar_docs brinmar_mail ${CMAKE_SOURCE_DIR}/cmake/pdflib_pack.sh
    VERBATIM)
  add_custom_target(brinmar_pdf_packed DEPENDS ${out}/pdflib_image.cpp)
  set_source_files_properties(${out}/pdflib_image.cpp PROPERTIES GENERATED TRUE
    OBJECT_DEPENDS ${out}/brinmar-pdf.so)
endfunction()

# A program that carries the shared object and loads it on the first PDF call.
function(brinmar_pdf_packed target)
  set(out ${CMAKE_BINARY_DIR}/pdflib)
  target_sources(${target} PRIVATE ${out}/pdflib_image.cpp ${PDF_LOAD_SRC})
  add_dependencies(${target} brinmar_pdf_packed)
  target_link_options(${target} PRIVATE -Wl,--dynamic-list=${out}/pdflib_exports.list
    ${out}/pdflib_extern.ld)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${out}/pdflib_exports.list
    ${out}/pdflib_extern.ld)
endfunction()

# A program that links the PDF code itself: mail = the mail application's part too.
function(brinmar_pdf_direct target)
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:pdf_docs_obj>)
  if(ARGV1 STREQUAL "mail")
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:pdf_mail_obj>)
  endif()
  target_link_libraries(${target} PRIVATE PkgConfig::QPDF)
endfunction()

# A benchmark: the PDF code it calls, and qpdf only when it calls some. The three static
# libraries call into the archives and back, so the linker reads them as one group.
function(brinmar_pdf_archived target)
  target_link_libraries(${target} PRIVATE
    "$<LINK_GROUP:RESCAN,brinmar_mail,brinmar_docs,platform,pdf_mail_lib,pdf_docs_lib>")
endfunction()

# The web view's readers of pages from the network: HTML into text blocks, and link addresses.
mirel_fuzzer(html "${CMAKE_CURRENT_SOURCE_DIR}/html_fuzz.cpp" mirel::ui)

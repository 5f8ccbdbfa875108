# One interface target carries the settings every target of the project shares.
add_library(vel_compile_settings INTERFACE)
target_compile_features(vel_compile_settings INTERFACE cxx_std_20)
target_compile_options(vel_compile_settings INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic>
    $<$<CXX_COMPILER_ID:MSVC>:/W4 /utf-8>)
target_compile_definitions(vel_compile_settings INTERFACE
    QT_NO_KEYWORDS QT_NO_CAST_FROM_ASCII QT_NO_URL_CAST_FROM_STRING
    $<$<PLATFORM_ID:Windows>:_WIN32_WINNT=0x0601 NOMINMAX>
    ASIO_STANDALONE ASIO_NO_DEPRECATED)

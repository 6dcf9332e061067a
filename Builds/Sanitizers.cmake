# One sanitizer for the whole tree, so JUCE and our code are instrumented alike.
if(QUORL_SANITIZER STREQUAL "thread")
    add_compile_options(-fsanitize=thread -g -O1)
    add_link_options(-fsanitize=thread)
elseif(QUORL_SANITIZER STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -g -O1)
    add_link_options(-fsanitize=address,undefined)
elseif(NOT QUORL_SANITIZER STREQUAL "")
    message(FATAL_ERROR "QUORL_SANITIZER must be empty, 'thread' or 'address', not '${QUORL_SANITIZER}'")
endif()

# The fuzz targets need every object to carry libFuzzer's coverage; only the targets link its runtime.
if(QUORL_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR NOT QUORL_SANITIZER STREQUAL "address")
        message(FATAL_ERROR "QUORL_BUILD_FUZZERS needs clang and QUORL_SANITIZER=address")
    endif()
    # Without the stack-depth counter, which lives in libFuzzer's runtime: the plug-ins are shared
    # libraries linked with no undefined symbols, and only the fuzz targets link that runtime.
    add_compile_options(-fsanitize=fuzzer-no-link -fno-sanitize-coverage=stack-depth)
    # The convolution's sample loops took four fifths of each run: tracing their comparisons tells the
    # fuzzer nothing, and unoptimised they are slow. They stay checked by the sanitizers.
    set_source_files_properties("${PROJECT_SOURCE_DIR}/Source/engine/ConvolutionKernels.cpp"
        PROPERTIES COMPILE_OPTIONS "-fno-sanitize-coverage=trace-cmp;-O3")
endif()

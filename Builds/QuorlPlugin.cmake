# The plug-in: identity, formats, and the shared-code target `Quorl` that every format, test,
# benchmark and tool links, so JUCE's modules compile once.
set(QUORL_AAX_SDK_DIR "" CACHE PATH "Path to the Avid AAX SDK; the AAX plug-in is built only when this is set")

set(quorl_formats VST3 Standalone)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    list(APPEND quorl_formats LV2)
endif()
if(QUORL_AAX_SDK_DIR)
    juce_set_aax_sdk_path("${QUORL_AAX_SDK_DIR}")
    list(APPEND quorl_formats AAX)
endif()

# JUCE adapter, checked with JUCE 7.0.5 and 8.0.8. Harmonic | Effect = 0x2040. JUCE 7 reads only the "ePlugInCategory_" names and JUCE 8 only the bare
# (or "AAX_ePlugInCategory_") ones; a name the version does not know reaches the compiler as an
# undeclared identifier.
if(JUCE_VERSION VERSION_LESS 8)
    set(quorl_aax_category ePlugInCategory_Harmonic ePlugInCategory_Effect)
else()
    set(quorl_aax_category Harmonic Effect)
endif()

set(QUORL_LV2_URI "https://olvane.audio/plugins/quorl")

juce_add_plugin(Quorl
    PRODUCT_NAME "Quorl"
    COMPANY_NAME "Olvane"
    COMPANY_WEBSITE "https://olvane.audio"
    COMPANY_EMAIL "support@olvane.audio"
    COMPANY_COPYRIGHT "Copyright (c) Olvane"
    VERSION ${PROJECT_VERSION}
    BUNDLE_ID "com.Olvane.Quorl"
    AAX_IDENTIFIER "com.Olvane.Quorl"
    PLUGIN_MANUFACTURER_CODE Olva
    PLUGIN_CODE Qorl
    # AAX publishes the description as a package name next to the product name; both read "Quorl".
    DESCRIPTION "Quorl"
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx
    AAX_CATEGORY ${quorl_aax_category}
    LV2URI "${QUORL_LV2_URI}"
    COPY_PLUGIN_AFTER_BUILD FALSE
    FORMATS ${quorl_formats})

# JUCE links the plug-ins with no undefined symbols; instrumented ones take the sanitizer's runtime
# from the (instrumented) host that loads them.
if(NOT QUORL_SANITIZER STREQUAL "")
    foreach(format VST3 LV2)
        if(TARGET Quorl_${format})
            target_link_options(Quorl_${format} PRIVATE "-Wl,-z,undefs")
        endif()
    endforeach()
endif()

# Tests, benchmarks and tools compile against the same headers and settings as the plug-in without
# compiling JUCE's module sources again: they take `Quorl`'s include paths and defines, plus the usage
# requirements of the JUCE modules it is built from (but not their sources), and link `Quorl`.
set(quorl_juce_modules juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
    juce_gui_extra juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors
    juce_audio_utils juce_dsp)
function(quorl_compile_like_shared_code target)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:Quorl,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:Quorl,COMPILE_DEFINITIONS>)
    foreach(module IN LISTS quorl_juce_modules)
        target_include_directories(${target} SYSTEM PRIVATE
            $<TARGET_PROPERTY:juce::${module},INTERFACE_INCLUDE_DIRECTORIES>)
        target_compile_definitions(${target} PRIVATE
            $<TARGET_PROPERTY:juce::${module},INTERFACE_COMPILE_DEFINITIONS>)
    endforeach()
    # The LV2 headers JUCE carries, for the LV2 port bridge.
    target_include_directories(${target} SYSTEM PRIVATE
        $<TARGET_PROPERTY:juce::juce_lilv_headers,INTERFACE_INCLUDE_DIRECTORIES>)
    target_link_libraries(${target} PRIVATE quorl_juce_settings juce::juce_recommended_warning_flags)
endfunction()
function(quorl_use_shared_code target)
    quorl_compile_like_shared_code(${target})
    target_link_libraries(${target} PRIVATE Quorl)
endfunction()

file(GLOB_RECURSE quorl_sources CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/Source/*.cpp"
    "${PROJECT_SOURCE_DIR}/Source/*.h")
# The LV2 entry points belong in the LV2 plug-in only, and the standalone app's application in the app.
set(quorl_lv2_entry "${PROJECT_SOURCE_DIR}/Source/hosting/Lv2Entry.cpp")
set(quorl_standalone_app "${PROJECT_SOURCE_DIR}/Source/standalone/StandaloneApp.cpp")
# The AAX registration as JUCE's AAX wrapper derives it is for checking that registration without the AAX
# SDK: the plug-ins never call it, so only the tests compile it.
set(quorl_aax_description "${PROJECT_SOURCE_DIR}/Source/hosting/AaxDescription.cpp"
    "${PROJECT_SOURCE_DIR}/Source/hosting/AaxDescription.h")
list(REMOVE_ITEM quorl_sources "${quorl_lv2_entry}" "${quorl_standalone_app}" ${quorl_aax_description})
# The product's own code, compiled once per build folder: `Quorl` holds it beside JUCE's modules, and the
# host tests link the same objects beside a JUCE of their own that can host plug-ins.
add_library(QuorlProduct OBJECT ${quorl_sources})
quorl_compile_like_shared_code(QuorlProduct)
# Compiled as JUCE compiles the shared code: position-independent for the plug-ins, symbols hidden.
foreach(property POSITION_INDEPENDENT_CODE VISIBILITY_INLINES_HIDDEN C_VISIBILITY_PRESET CXX_VISIBILITY_PRESET)
    get_target_property(value Quorl ${property})
    set_target_properties(QuorlProduct PROPERTIES ${property} "${value}")
endforeach()
target_link_libraries(Quorl PRIVATE QuorlProduct)
# JUCE's timer thread, as every target here compiles it, sleeps while no timer is due.
include(JuceTimerThread)
quorl_compile_juce_timer_thread()
if(TARGET Quorl_LV2)
    # Ours wrap JUCE's, which are renamed where JUCE's LV2 wrapper is compiled.
    target_sources(Quorl_LV2 PRIVATE "${quorl_lv2_entry}")
    include(JuceLv2Wrapper)
    quorl_compile_juce_lv2_wrapper()
endif()
if(TARGET Quorl_Standalone)
    # JUCE's standalone window with an application of our own, which keeps the app's settings.
    target_sources(Quorl_Standalone PRIVATE "${quorl_standalone_app}")
    target_compile_definitions(Quorl_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
endif()
if(TARGET Quorl_VST3)
    include(JuceVst3Wrapper)
    quorl_compile_juce_vst3_wrapper()
endif()
target_include_directories(Quorl PUBLIC "${PROJECT_SOURCE_DIR}/Source")

# The standalone app plays through ALSA or a JACK server (JUCE's JACK device type; Debian:
# libjack-jackd2-dev for its header). JUCE loads libjack with dlopen when the app looks for JACK, so
# nothing links it and the app runs without it, offering ALSA alone. The device types are compiled into
# the shared code, where JUCE's audio device module is; only the app creates them.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_path(QUORL_JACK_INCLUDE_DIR jack/jack.h REQUIRED DOC "JACK's headers (Debian: libjack-jackd2-dev)")
    target_include_directories(Quorl SYSTEM PRIVATE "${QUORL_JACK_INCLUDE_DIR}")
    target_compile_definitions(Quorl PRIVATE JUCE_JACK=1)
endif()

target_compile_definitions(Quorl
    PUBLIC
        # Debian's JUCE ignores LV2URI unless the define is given directly.
        JucePlugin_LV2URI="${QUORL_LV2_URI}"
        JUCE_MODAL_LOOPS_PERMITTED=0)

# The convolution engine's transforms (Debian: libfftw3-dev), with FFTW's thread support, which makes
# its one planner per process safe to share with the host's other users of the library.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
find_library(QUORL_FFTW3F_THREADS NAMES fftw3f_threads HINTS ${FFTW3F_LIBRARY_DIRS} REQUIRED)
# Users' own rooms are resampled to the session's rate with libsoxr (Debian: libsoxr-dev).
pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)

target_link_libraries(QuorlProduct PRIVATE QuorlAssets PkgConfig::FFTW3F PkgConfig::SOXR)
target_link_libraries(Quorl
    PRIVATE
        QuorlAssets
        juce::juce_audio_utils
        juce::juce_dsp
        PkgConfig::FFTW3F
        ${QUORL_FFTW3F_THREADS}
        PkgConfig::SOXR
    PUBLIC
        quorl_juce_settings
        juce::juce_recommended_warning_flags)

# JUCE adapter. JUCE's LV2 wrapper, as the LV2 plug-in compiles it. Three changes, all checked against JUCE 7.0.5
# (Debian) and 8.0.8; configuring fails loudly if a JUCE version no longer reads as expected.
#
# 1. Its entry points are renamed, so that ours (Source/hosting/Lv2Entry.cpp) can wrap them.
# 2. Its run() resizes its audio buffer to each cycle's length keeping the content, which reallocates
#    whenever a cycle is longer than the one before: hosts that split cycles at automation points
#    (Ardour) then allocate on the audio thread in ordinary sessions. The buffer is sized for the
#    announced maximum when the wrapper prepares, and nothing of the last cycle needs keeping (the
#    inputs are copied in afresh), so the resize is made without keeping content, which reuses that
#    memory for any length up to the maximum.
# 3. Its UI ignores the host's port events, and it reads its input only in run(), which some hosts do not
#    call while stopped (Qtractor). Ours hand what the UI sees of the ports to the processor's parameters
#    themselves, and tell the processor when the host plays on after such a pause: the wrapper gains
#    quorl_juce_lv2_processor(), the processor of one of its instances.
#
# It also compiles JUCE's message thread as Builds/JuceMessageThread.cmake adapts it.
include(JuceMessageThread)

function(quorl_compile_juce_lv2_wrapper)
    get_target_property(module_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set(wrapper_source "${module_path}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp")
    # JUCE 7 keeps the wrapper in LV2/juce_LV2_Client.cpp, included by the module's source file.
    quorl_find_juce_file(wrapper_body juce_audio_plugin_client
        LV2/juce_LV2_Client.cpp juce_audio_plugin_client_LV2.cpp)
    file(READ "${wrapper_body}" text)

    set(keeping_resize "audio.setSize (audio.getNumChannels(), static_cast<int> (numSteps), true, false, true);")
    set(reusing_resize "audio.setSize (audio.getNumChannels(), static_cast<int> (numSteps), false, false, true);")
    quorl_replace_in_juce_text(text
        "JUCE's LV2 wrapper (${wrapper_body}) no longer resizes its buffer as expected; check whether it still allocates on the audio thread and update Builds/JuceLv2Wrapper.cmake"
        keeping_resize reusing_resize)

    set(instance_activate "    void activate() {}\n")
    set(instance_activate_reachable
        "${instance_activate}    AudioProcessor& getProcessorOfInstance() noexcept { return *processor; }\n")
    set(plugin_entry "LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)")
    set(processor_entry_first
        "extern \"C\" AudioProcessor* quorl_juce_lv2_processor (LV2_Handle instance)\n{\n    return &static_cast<LV2PluginInstance*> (instance)->getProcessorOfInstance();\n}\n\n${plugin_entry}")
    quorl_replace_in_juce_text(text
        "JUCE's LV2 wrapper (${wrapper_body}) no longer holds its plug-in instance as expected; check how its processor can be reached and update Builds/JuceLv2Wrapper.cmake"
        instance_activate instance_activate_reachable plugin_entry processor_entry_first)
    quorl_use_adapted_juce_message_thread(text)

    quorl_write_adapted_juce_file(adapted juce_audio_plugin_client_LV2.cpp text "${wrapper_body}")
    quorl_compile_adapted_juce_source(juce_audio_plugin_client_LV2 "${wrapper_source}" "${adapted}")
    set_source_files_properties("${adapted}" PROPERTIES COMPILE_DEFINITIONS
        "lv2_descriptor=quorl_juce_lv2_descriptor;lv2ui_descriptor=quorl_juce_lv2ui_descriptor")
endfunction()

# JUCE adapter. JUCE's VST3 wrapper, as the VST3 plug-in compiles it. One change, checked against JUCE
# 7.0.5 (Debian) and 8.0.8; configuring fails loudly if a JUCE version no longer reads as expected.
#
# When a host sets the component state on the controller (setComponentState), the wrapper tells the host
# at once, inside that call, that every parameter value changed (restartComponent with
# kParamValuesChanged). Ardour (7.3, Debian 12's, among others) loads a VST3 preset from its preset menu
# holding its plug-in's process lock around setComponentState, and its restartComponent takes that same
# lock again: Ardour then waits on itself for good. For Ardour alone, known by the name it gives itself
# as a VST3 host, the restart is posted to the message thread and reaches it after the call has returned
# and the lock is free. Ardour reads the parameters' values itself once the state is set, so nothing is
# late; every other host is told inside the call, as before.
#
# It also compiles JUCE's message thread as Builds/JuceMessageThread.cmake adapts it.
#
# Not on Apple platforms, where JUCE compiles the wrapper from an Objective-C++ file.
include(JuceMessageThread)

function(quorl_compile_juce_vst3_wrapper)
    if(APPLE)
        return()
    endif()
    get_target_property(module_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set(wrapper_source "${module_path}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
    # JUCE 7 keeps the wrapper in VST3/juce_VST3_Wrapper.cpp, included by the module's source file.
    quorl_find_juce_file(wrapper_body juce_audio_plugin_client
        VST3/juce_VST3_Wrapper.cpp juce_audio_plugin_client_VST3.cpp)
    file(READ "${wrapper_body}" text)

    set(unexpected "JUCE's VST3 wrapper (${wrapper_body}) no longer reads as Builds/JuceVst3Wrapper.cmake expects")
    set(function_start "tresult PLUGIN_API setComponentState (IBStream*")
    set(restart_call "        if (auto* handler = getComponentHandler())\n            handler->restartComponent (")
    string(FIND "${text}" "${function_start}" start)
    if(start EQUAL -1)
        message(FATAL_ERROR "${unexpected}: no setComponentState")
    endif()
    string(SUBSTRING "${text}" ${start} -1 from_function)
    string(FIND "${from_function}" "${restart_call}" call_offset)
    # The restart must be inside setComponentState: before the end of the member function.
    string(FIND "${from_function}" "\n    }\n" function_end)
    if(call_offset EQUAL -1 OR function_end LESS call_offset)
        message(FATAL_ERROR "${unexpected}: setComponentState does not restart the component as expected; "
            "check whether Ardour still deadlocks on it and update the adapter")
    endif()
    string(LENGTH "${restart_call}" call_length)
    math(EXPR flags_start "${call_offset} + ${call_length}")
    string(SUBSTRING "${from_function}" ${flags_start} -1 from_flags)
    string(FIND "${from_flags}" ");" flags_length)
    string(SUBSTRING "${from_flags}" 0 ${flags_length} flags)
    if(flags MATCHES "[;\n]")
        message(FATAL_ERROR "${unexpected}: the restart's flags do not end on its line")
    endif()
    math(EXPR call_end "${start} + ${flags_start} + ${flags_length} + 2")
    math(EXPR call_start "${start} + ${call_offset}")

    string(CONFIGURE [[
        // Quorl's JUCE adapter (Builds/JuceVst3Wrapper.cmake): Ardour holds the lock its restartComponent
        // takes while it sets a component state, so it hears of the new values once this call returns.
        if (quorlTakesItsLockAgainInRestart (getHostContext()))
            quorlRestartAfterReturning (*this, @flags@);
        else if (auto* handler = getComponentHandler())
            handler->restartComponent (@flags@);]] deferring_restart @ONLY)
    set(helpers [[
// Quorl's JUCE adapter (Builds/JuceVst3Wrapper.cmake): the hosts that take the lock they hold around
// setComponentState again in restartComponent, by the name they give themselves.
static bool quorlTakesItsLockAgainInRestart (FUnknown* hostContext)
{
    FUnknownPtr<Vst::IHostApplication> host (hostContext);
    Vst::String128 name {};
    return host != nullptr && host->getName (name) == kResultOk && toString (name).startsWith ("Ardour");
}

// Tells the controller's host on the message thread, after the call under way has returned, that its
// parameters changed. The controller is held until then; a host that has let go of it by that time
// (terminate) is told nothing.
template <typename Controller>
static void quorlRestartAfterReturning (Controller& controller, Steinberg::int32 flags)
{
    controller.addRef();
    const std::shared_ptr<Controller> held (&controller, [] (Controller* c) { c->release(); });
    MessageManager::callAsync ([held, flags]
    {
        if (auto* handler = held->getComponentHandler())
            handler->restartComponent (flags);
    });
}

]])
    set(class_start "class JuceVST3EditController")
    string(FIND "${text}" "${class_start}" class_offset)
    if(class_offset EQUAL -1 OR class_offset GREATER start)
        message(FATAL_ERROR "${unexpected}: no JuceVST3EditController before setComponentState")
    endif()

    string(SUBSTRING "${text}" 0 ${class_offset} before_class)
    math(EXPR class_to_call "${call_start} - ${class_offset}")
    string(SUBSTRING "${text}" ${class_offset} ${class_to_call} class_to_restart)
    string(SUBSTRING "${text}" ${call_end} -1 after_restart)
    set(text "${before_class}${helpers}${class_to_restart}${deferring_restart}${after_restart}")
    quorl_use_adapted_juce_message_thread(text)

    quorl_write_adapted_juce_file(adapted juce_audio_plugin_client_VST3.cpp text "${wrapper_body}")
    quorl_compile_adapted_juce_source(juce_audio_plugin_client_VST3 "${wrapper_source}" "${adapted}")
    # JUCE 7's wrapper includes its module's headers by paths relative to its own folder.
    get_filename_component(wrapper_folder "${wrapper_body}" DIRECTORY)
    set_source_files_properties("${adapted}" PROPERTIES INCLUDE_DIRECTORIES "${wrapper_folder}")
endfunction()

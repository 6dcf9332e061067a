# JUCE adapter. JUCE's plug-in message thread on Linux (juce_LinuxMessageThread.h), as the LV2 and VST3
# wrappers compile it. One change, checked against JUCE 7.0.5 (Debian) and 8.0.8; configuring fails loudly
# if a JUCE version no longer reads as expected.
#
# Where the host does not run JUCE's event loop itself, the wrappers start a thread of the plug-in's own to
# be its message thread, and that thread dispatches what JUCE's event loop has, then sleeps for a
# millisecond and looks again, for as long as the plug-in is loaded: about 0.015 CPU seconds every second
# with nothing to do, no editor and no audio. Here it waits until JUCE's event loop has something for it
# (Source/hosting/MessageThreadWait.*): a posted message (timers and callAsync post one), an event from the
# display, or stop(), which now wakes it. What it dispatches, and when, is JUCE's as before.

include(JuceAdapter)

# The message thread's header adapted, written into the build folder once per configure.
function(quorl_adapted_juce_message_thread out_path)
    # JUCE 7 keeps it among the client's utilities, JUCE 8 among its details.
    quorl_find_juce_file(header juce_audio_plugin_client
        detail/juce_LinuxMessageThread.h utility/juce_LinuxMessageThread.h)
    file(READ "${header}" text)

    set(polling_loop [[
        while (! threadShouldExit())
        {
            if (! dispatchNextMessageOnSystemQueue (true))
                Thread::sleep (1);
        }]])
    set(waiting_loop [[
        while (! threadShouldExit())
        {
            // Quorl's JUCE adapter (Builds/JuceMessageThread.cmake): sleeps until there is something to do.
            if (! dispatchNextMessageOnSystemQueue (true))
                quorlWait.wait();
        }]])
    set(stopping [[
    void stop()
    {
        signalThreadShouldExit();
        stopThread (-1);
    }]])
    set(waking_to_stop [[
    void stop()
    {
        signalThreadShouldExit();
        quorlWait.wake(); // Quorl's JUCE adapter: the thread may be waiting
        stopThread (-1);
    }]])
    set(members "    WaitableEvent threadInitialised;\n")
    set(members_waiting "${members}    quorl::MessageThreadWait quorlWait; // Quorl's JUCE adapter\n")
    set(guard "#if JUCE_LINUX || JUCE_BSD\n")
    set(guard_including "${guard}\n// Quorl's JUCE adapter (Builds/JuceMessageThread.cmake)\n#include \"hosting/MessageThreadWait.h\"\n")
    quorl_replace_in_juce_text(text
        "JUCE's plug-in message thread (${header}) no longer reads as Builds/JuceMessageThread.cmake expects; check whether it still polls and update the adapter"
        polling_loop waiting_loop stopping waking_to_stop members members_waiting guard guard_including)
    quorl_write_adapted_juce_file(adapted juce_LinuxMessageThread.h text "${header}")
    set(${out_path} "${adapted}" PARENT_SCOPE)
endfunction()

# A wrapper's text (in the variable named `text_var`) made to include the adapted message thread in place
# of JUCE's.
function(quorl_use_adapted_juce_message_thread text_var)
    quorl_adapted_juce_message_thread(adapted)
    set(include_line "#include [<\"][^<>\"\n]*juce_LinuxMessageThread\\.h[>\"]")
    string(REGEX MATCHALL "${include_line}" includes "${${text_var}}")
    list(LENGTH includes count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "A JUCE plug-in wrapper includes JUCE's message thread ${count} times, not once; "
            "update Builds/JuceMessageThread.cmake")
    endif()
    string(REGEX REPLACE "${include_line}" "#include \"${adapted}\"" text "${${text_var}}")
    set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

# JUCE adapter. JUCE's timer thread (juce_Timer.cpp, which juce_events.cpp includes), as everything Quorl
# builds compiles it. One change, checked against JUCE 7.0.5 (Debian) and 8.0.8; configuring fails loudly if
# a JUCE version no longer reads as expected.
#
# JUCE calls every juce::Timer of the process from one thread, which wakes at least ten times a second to
# count its timers down, however far off the next one is and with none running at all: in a host holding
# Quorl while nothing happens, the largest cost left outside the audio thread. Here it sleeps until the first
# timer is due, and with none until one starts; starting a timer or changing its interval wakes it, as in
# JUCE. So that a timer started during a long sleep counts from its start, not from when the thread last
# counted down (the time its next count-down takes off every timer), it starts with that time added. Which
# timers are called, and when, is JUCE's as before.
#
# JUCE's loop also kept Time::getApproximateMillisecondCounter() fresh to a tenth of a second; it is now as
# fresh as the most frequent timer running (JUCE's parameter state runs one in every instance, two to fifty
# times a second). JUCE reads it only for coarse timing: when to tidy its string pool and image caches, and
# a window's clicks, tooltips and typing, where the window's own timers run.
include(JuceAdapter)

function(quorl_compile_juce_timer_thread)
    quorl_find_juce_file(events_source juce_events juce_events.cpp)
    quorl_find_juce_file(timer_source juce_events timers/juce_Timer.cpp)
    file(READ "${timer_source}" text)

    set(counting_down [[
        const LockType::ScopedLockType sl (lock);

        if (timers.empty())
            return 1000;]])
    set(counting_down_noted [[
        const LockType::ScopedLockType sl (lock);

        // Quorl's JUCE adapter (Builds/JuceTimerThread.cmake): when the countdowns were brought up to date.
        quorlCountedDownAt = Time::getMillisecondCounter();

        if (timers.empty())
            return std::numeric_limits<int>::max(); // none to wait for]])
    set(polling_wait [[
            // don't wait for too long because running this loop also helps keep the
            // Time::getApproximateMillisecondTimer value stay up-to-date
            wait (jlimit (1, 100, timeUntilFirstTimer));]])
    set(sleeping_wait [[
            // Quorl's JUCE adapter (Builds/JuceTimerThread.cmake): sleeps until the first timer is due, or
            // with none until one starts; adding a timer or changing its interval notifies this thread.
            wait (timeUntilFirstTimer == std::numeric_limits<int>::max() ? -1 : jmax (1, timeUntilFirstTimer));]])
    set(adding "timers.push_back ({ t, t->timerPeriodMs });")
    set(adding_from_now "timers.push_back ({ t, t->timerPeriodMs + quorlSinceCountedDown() }); // Quorl's JUCE adapter")
    set(resetting "auto newCountdown = t->timerPeriodMs;")
    set(resetting_from_now "auto newCountdown = t->timerPeriodMs + quorlSinceCountedDown(); // Quorl's JUCE adapter")
    set(members "    WaitableEvent callbackArrived;\n")
    set(members_noting [[
    WaitableEvent callbackArrived;

    // Quorl's JUCE adapter (Builds/JuceTimerThread.cmake): with the lock held, how long ago the thread last
    // counted the timers down; none until it first does.
    uint32 quorlCountedDownAt = 0;
    int quorlSinceCountedDown() const noexcept
    {
        return quorlCountedDownAt == 0 ? 0 : (int) (Time::getMillisecondCounter() - quorlCountedDownAt);
    }
]])
    quorl_replace_in_juce_text(text
        "JUCE's timer thread (${timer_source}) no longer reads as Builds/JuceTimerThread.cmake expects; check whether it still wakes to poll and update the adapter"
        counting_down counting_down_noted polling_wait sleeping_wait adding adding_from_now
        resetting resetting_from_now members members_noting)
    quorl_write_adapted_juce_file(adapted_timer juce_Timer.cpp text "${timer_source}")

    # The module's source file including the adapted timer thread, and its own files where they are (the
    # copy is compiled from the build folder, by targets in any folder).
    file(READ "${events_source}" text)
    set(timer_include "#include \"timers/juce_Timer.cpp\"")
    set(adapted_timer_include "#include \"${adapted_timer}\" // Quorl's JUCE adapter (Builds/JuceTimerThread.cmake)")
    quorl_replace_in_juce_text(text
        "JUCE's events module (${events_source}) no longer includes its timer thread as Builds/JuceTimerThread.cmake expects"
        timer_include adapted_timer_include)
    get_filename_component(module_folder "${events_source}" DIRECTORY)
    string(REGEX REPLACE "\n([ \t]*)#include \"([^/\"][^\"]*)\"" "\n\\1#include \"${module_folder}/\\2\"" text "${text}")
    quorl_write_adapted_juce_file(adapted_events juce_events.cpp text "${events_source}")
    quorl_compile_adapted_juce_source(juce::juce_events "${events_source}" "${adapted_events}")
endfunction()

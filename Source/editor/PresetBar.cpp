/*
 * Shows which preset is loaded, steps to its neighbours and runs the menu that loads, saves,
 * renames and deletes presets. A timer rereads the processor's record of the loaded preset five
 * times a second, so the bar follows changes made elsewhere. Menu and arrows both end in the two
 * load functions, which hand the preset to the processor and report failures through the prompt.
 * Saving, renaming and deleting first ask through that prompt and finish in callbacks, which may
 * run after the bar has gone and therefore hold a SafePointer and test it. The record is updated
 * only once the file operation has succeeded.
 */
#include "editor/PresetBar.h"

namespace
{
using Kind = quorl::LoadedPreset::Kind;

// What the bar says when nothing was loaded: the parameters' defaults, or values of the instance's own.
constexpr const char* defaultName = "Default";
constexpr const char* noPresetName = "No preset";
constexpr int refreshMilliseconds = 200;

// Said where a name is asked, so that users know where to find, copy and back up their presets.
juce::String whereUserPresetsGo()
{
    const auto folder = quorl::userPresetFolder();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // A folder inside the home directory is shortened: Presets/Mine below home reads
    // "~/Presets/Mine". Elsewhere the full path is shown.
    const auto path = folder.isAChildOf (home) ? "~/" + folder.getRelativePathFrom (home) : folder.getFullPathName();
    return "Saved in " + path;
}

// The choice offered when saving while the user's room plays, with what the room adds to the file.
juce::String includeRoomText (int kilobytes)
{
    // Without a positive size the label leaves the size out instead of showing "0 KB".
    if (kilobytes <= 0)
        return "Include your room";
    // Whole kilobytes up to 1023, then megabytes to one decimal: 1023 gives "1023 KB", 1024 gives
    // "1.0 MB" and 1536 gives "1.5 MB". Dividing by 1024.0 keeps the fraction that an integer
    // division would drop.
    const auto size =
        kilobytes < 1024 ? juce::String (kilobytes) + " KB" : juce::String (kilobytes / 1024.0, 1) + " MB";
    return "Include your room (" + size + ")";
}
} // namespace

PresetBar::PresetBar (QuorlAudioProcessor& processorToUse, PresetPrompt& promptToAskWith)
    : processor (processorToUse), loadedPreset (processorToUse.getPresets().getLoadedPreset()), prompt (promptToAskWith)
{
    setLookAndFeel (&lookAndFeel);
    // Announced as one group, "Presets", around its three buttons.
    setTitle ("Presets");

    // Tab goes left to right along the bar.
    previousButton.setExplicitFocusOrder (1);
    menuButton.setExplicitFocusOrder (2);
    nextButton.setExplicitFocusOrder (3);
    // The shared setup makes each button reachable by Tab; the focus order set above has no effect
    // on a button that refuses the keyboard.
    for (auto* button : std::initializer_list<juce::Button*>{ &previousButton, &menuButton, &nextButton })
    {
        button->setWantsKeyboardFocus (true);
        addAndMakeVisible (*button);
    }
    previousButton.onClick = [this] { step (-1); };
    nextButton.onClick = [this] { step (1); };
    menuButton.onClick = [this] { showMenu(); };

    // Filled in once here, so the name is right at once and not only after the timer's first tick.
    refresh();
    startTimer (refreshMilliseconds);
}

// The order matters: the timer stops first so that no refresh runs during teardown, then an open
// menu is dismissed, and the look-and-feel is detached last, while it still exists.
PresetBar::~PresetBar()
{
    stopTimer();
    // An open menu draws with this look-and-feel and would outlive it.
    if (menuButton.isMenuShowing())
        juce::PopupMenu::dismissAllActiveMenus();
    setLookAndFeel (nullptr);
}

void PresetBar::resized()
{
    // The arrows are squares as wide as the bar is high, and the menu button takes the rest less 4
    // at either side. At 232 x 30 that is 30 for each arrow and 232 - 60 - 8 = 164 for the name.
    auto area = getLocalBounds();
    const int stepWidth = getHeight();
    previousButton.setBounds (area.removeFromLeft (stepWidth));
    nextButton.setBounds (area.removeFromRight (stepWidth));
    menuButton.setBounds (area.reduced (4, 0));
}

std::unique_ptr<juce::AccessibilityHandler> PresetBar::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::group);
}

void PresetBar::timerCallback()
{
    refresh();
}

// Message thread, as it changes a button. Called by the timer and straight after the bar's own
// actions, so that their result shows without waiting for a tick.
void PresetBar::refresh()
{
    // Must come before the identity is read, or the name shown could lag one refresh behind.
    processor.getPresets().followHeldPreset();
    const auto loaded = loadedPreset.getIdentity();
    const bool changed = loadedPreset.isChanged (processor.apvts);
    // With nothing loaded, a change is told by the name itself ("No preset" instead of "Default"),
    // so the changed flag passed is false. A loaded preset keeps its name and passes the flag on.
    if (loaded.kind == Kind::none)
        menuButton.show (changed ? noPresetName : defaultName, false);
    else
        menuButton.show (loaded.name, changed);
}

//==============================================================================
juce::PopupMenu PresetBar::createMenu()
{
    const auto loaded = loadedPreset.getIdentity();
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    // The items' actions run long after this function has returned, when the bar may be gone; each
    // tests this pointer first.
    const SafePointer<PresetBar> bar (this);

    const auto presets = quorl::presetCatalogue();
    bool anyUserPreset = false;
    for (const auto& preset : presets)
    {
        // Compares addresses to recognise the first entry, so the loop has to go by reference;
        // with a copy the test would never hold and the header would be lost.
        if (preset.kind == Kind::factory && &preset == &presets.front())
            menu.addSectionHeader ("Factory");
        if (preset.kind == Kind::user && ! anyUserPreset)
            menu.addSectionHeader ("User");
        // Updated after the header test, so the header comes once, and before the damaged entries
        // are skipped, so a folder holding only damaged files does not also read "No user presets
        // yet".
        anyUserPreset = anyUserPreset || preset.kind == Kind::user;

        if (preset.damaged)
        {
            // Listed so that it is not a mystery, never loaded: a damaged file would apply half a preset.
            menu.addItem (juce::PopupMenu::Item (preset.name + " (damaged)").setEnabled (false));
            continue;
        }
        juce::PopupMenu::Item item (preset.name);
        // Kind and name together identify a preset: a user preset named like a factory one does
        // not tick both.
        item.setTicked (loaded.kind == preset.kind && loaded.name == preset.name);
        // Captures the preset by value, because the catalogue it comes from is destroyed when this
        // function returns.
        item.setAction (
            [bar, preset]
            {
                if (bar != nullptr)
                    bar->load (preset);
            });
        menu.addItem (std::move (item));
    }
    if (! anyUserPreset)
    {
        menu.addSectionHeader ("User");
        menu.addItem (juce::PopupMenu::Item ("No user presets yet").setEnabled (false));
    }

    // Rename and delete act on the loaded preset's file, so they are greyed out for a factory
    // preset or none.
    const bool userPresetLoaded = loaded.kind == Kind::user;
    menu.addSeparator();
    menu.addItem ("Save preset...",
                  [bar]
                  {
                      if (bar != nullptr)
                          bar->askToSave();
                  });
    menu.addItem ("Rename preset...", userPresetLoaded, false,
                  [bar]
                  {
                      if (bar != nullptr)
                          bar->askToRename();
                  });
    menu.addItem ("Delete preset", userPresetLoaded, false,
                  [bar]
                  {
                      if (bar != nullptr)
                          bar->askToDelete();
                  });
    menu.addSeparator();
    menu.addItem ("Keep Reverb and Output", true, loadedPreset.keepsMix(),
                  [bar]
                  {
                      // Flips the setting as it is at the click, not as it was when the menu was
                      // built.
                      if (bar != nullptr)
                          bar->loadedPreset.setKeepsMix (! bar->loadedPreset.keepsMix());
                  });
    return menu;
}

void PresetBar::showMenu()
{
    // Inside the window, which hosts embed: a menu window of its own could open behind the host's.
    auto* window = getTopLevelComponent();
    // Set before the menu opens and cleared in its callback, which also runs when the menu is
    // dismissed without a choice. The destructor relies on this flag to know whether a menu must
    // be closed.
    menuButton.setMenuShowing (true);
    createMenu().showMenuAsync (juce::PopupMenu::Options()
                                    .withTargetComponent (&menuButton)
                                    .withParentComponent (window)
                                    .withMinimumWidth (menuButton.getWidth()),
                                [bar = SafePointer<PresetBar> (this)] (int)
                                {
                                    if (bar != nullptr)
                                        bar->menuButton.setMenuShowing (false);
                                });
}

//==============================================================================
std::vector<quorl::CataloguedPreset> PresetBar::steppingOrder() const
{
    auto choices = quorl::presetCatalogue();
    // Damaged presets cannot be loaded, so the arrows pass over them; the others keep the
    // catalogue's order, which is also the menu's.
    choices.erase (std::remove_if (choices.begin(), choices.end(), [] (const auto& choice) { return choice.damaged; }),
                   choices.end());
    return choices;
}

void PresetBar::step (int direction)
{
    // From the preset the bar names now, however the values came.
    processor.getPresets().followHeldPreset();
    const auto choices = steppingOrder();
    if (choices.empty())
        return;

    const auto loaded = loadedPreset.getIdentity();
    const auto current = std::find_if (choices.begin(), choices.end(),
                                       [&loaded] (const quorl::CataloguedPreset& choice)
                                       { return choice.kind == loaded.kind && choice.name == loaded.name; });
    const auto count = (int) choices.size();
    // Used when the loaded preset is not among the choices, because nothing is loaded or its file
    // has gone: forward starts at the first, back at the last.
    int next = direction > 0 ? 0 : count - 1;
    // Wraps at both ends. Back adds count - 1 instead of subtracting 1, which keeps the remainder
    // from going negative: of 5 presets, back from index 0 gives (0 + 4) % 5 = 4, and forward from
    // 4 gives (4 + 1) % 5 = 0.
    if (current != choices.end())
        next = ((int) (current - choices.begin()) + (direction > 0 ? 1 : count - 1)) % count;

    load (choices[(size_t) next]);
}

void PresetBar::load (const quorl::CataloguedPreset& choice)
{
    if (choice.kind == Kind::factory)
    {
        // Factory presets have no file and are looked up by name; a name that is not found changes
        // nothing.
        if (const auto* preset = quorl::findFactoryPreset (choice.name))
            load (Kind::factory, *preset);
        return;
    }
    // The file as it is now, room and all: it may have changed since the menu was made.
    if (const auto preset = quorl::readPresetFile (choice.file))
        load (Kind::user, *preset);
    else
        prompt.tell ("Could not load the preset",
                     "\"" + choice.name + "\" is no longer in the preset folder, or is damaged.");
}

void PresetBar::load (Kind kind, const quorl::Preset& preset)
{
    // A failure is told to the user, and the refresh below runs either way, so the bar shows
    // whatever the processor now holds.
    if (const auto loaded = processor.getPresets().load (kind, preset); loaded.failed())
        prompt.tell ("Could not load the preset", loaded.getErrorMessage());
    refresh();
}

std::optional<quorl::CataloguedPreset> PresetBar::findUserPreset (const juce::String& name) const
{
    // The exact name first: files copied in by hand may differ only in case.
    auto entries = quorl::presetCatalogue();
    entries.erase (std::remove_if (entries.begin(), entries.end(), [] (const auto& e) { return e.kind != Kind::user; }),
                   entries.end());
    const auto exact = std::find_if (entries.begin(), entries.end(), [&] (const auto& e) { return e.name == name; });
    if (exact != entries.end())
        return *exact;
    const auto any =
        std::find_if (entries.begin(), entries.end(), [&] (const auto& e) { return e.name.equalsIgnoreCase (name); });
    // Returned as a copy, since the entries are local. With "Hall" and "hall" both in the folder,
    // each name finds its own file; with only "Hall", "hall" finds that one.
    return any != entries.end() ? std::optional (*any) : std::nullopt;
}

//==============================================================================
void PresetBar::askToSave()
{
    const auto loaded = loadedPreset.getIdentity();
    const auto initialName = loaded.kind == Kind::none ? juce::String() : loaded.name;
    // Both prompts below end here. An existing name, in whatever case, leads to a second question,
    // whose answer comes later still, so the bar is tested again before saving.
    const auto saveNamed = [bar = SafePointer<PresetBar> (this)] (const juce::String& name, bool withUserRoom)
    {
        if (bar == nullptr)
            return;
        if (const auto existing = bar->findUserPreset (name))
            bar->prompt.confirm (
                "Replace preset",
                "A user preset named \"" + existing->name + "\" exists. Replace it with the current values?", "Replace",
                [bar, name, withUserRoom]
                {
                    if (bar != nullptr)
                        bar->save (name, withUserRoom);
                });
        else
            bar->save (name, withUserRoom);
    };

    // The room the user hears can go with the preset, as it goes with the project.
    auto& choice = processor.getRoomChoice();
    // A user room that is loaded but not playing is not offered.
    const auto room = choice.getUserRoomStatus().playing ? choice.savedUserRoom() : std::nullopt;
    if (! room.has_value())
        return prompt.askForName ("Save preset", initialName, whereUserPresetsGo(), "Save",
                                  [saveNamed] (const juce::String& name) { saveNamed (name, false); });
    // Rounds up, so that any audio text counts as at least 1 KB: 1 byte gives 1024 / 1024 = 1, and
    // 1025 bytes give 2048 / 1024 = 2. The size is that of the text the audio is kept as.
    const auto kilobytes = (int) ((room->audio.getNumBytesAsUTF8() + 1023) / 1024);
    prompt.askForName ("Save preset", initialName, whereUserPresetsGo(), "Save",
                       PresetPrompt::Choice{ includeRoomText (kilobytes), true }, saveNamed);
}

void PresetBar::save (const juce::String& name, bool withUserRoom)
{
    const auto preset = processor.getPresets().capture (name, withUserRoom);
    const auto result = quorl::UserPresets().save (preset);
    // On failure the bar goes on naming the preset loaded before, as nothing has been remembered
    // yet.
    if (result.failed())
    {
        prompt.tell ("Could not save the preset", result.getErrorMessage());
        return;
    }
    // Saved without the room that plays, the preset is not what plays: the bar says so.
    loadedPreset.remember (Kind::user, name.trim(), preset.values, quorl::LoadedPreset::roomOf (preset));
    refresh();
}

void PresetBar::askToRename()
{
    const auto loaded = loadedPreset.getIdentity();
    if (loaded.kind != Kind::user)
        return;

    // The old name is captured when the question is asked, so a preset loaded while the prompt is
    // open does not change which file is renamed. An unchanged name ends without touching the
    // folder.
    prompt.askForName ("Rename preset", loaded.name, whereUserPresetsGo(), "Rename",
                       [bar = SafePointer<PresetBar> (this), oldName = loaded.name] (const juce::String& newName)
                       {
                           if (bar == nullptr || newName == oldName)
                               return;
                           // The folder decides what clashes: names are one preset whatever their case.
                           const auto entry = bar->findUserPreset (oldName);
                           const auto result = entry ? quorl::UserPresets().rename (entry->file, newName)
                                                     : juce::Result::fail ("The preset \"" + oldName +
                                                                           "\" is no longer in the preset folder.");
                           if (result.failed())
                               bar->prompt.tell ("Could not rename the preset", result.getErrorMessage());
                           else
                               bar->loadedPreset.rename (newName.trim());
                           bar->refresh();
                       });
}

void PresetBar::askToDelete()
{
    const auto loaded = loadedPreset.getIdentity();
    if (loaded.kind != Kind::user)
        return;

    prompt.confirm ("Delete preset", "Delete the user preset \"" + loaded.name + "\"? Its file goes for good.",
                    "Delete",
                    [bar = SafePointer<PresetBar> (this), name = loaded.name]
                    {
                        if (bar == nullptr)
                            return;
                        const auto entry = bar->findUserPreset (name);
                        // A file that has already gone counts as deleted, so the bar forgets the
                        // preset without an error; renaming treats the same case as a failure.
                        const auto result = entry ? quorl::UserPresets().remove (entry->file) : juce::Result::ok();
                        if (result.failed())
                            bar->prompt.tell ("Could not delete the preset", result.getErrorMessage());
                        else
                            bar->loadedPreset.forget();
                        bar->refresh();
                    });
}

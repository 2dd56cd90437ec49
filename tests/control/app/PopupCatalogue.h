// The popup catalogue as the control program must show it: one row per id.
#pragma once

// Holds the expected texts, button labels and translator comments of thirty popups as plain data,
// for comparison with what the program shows. Each visible text is paired with the comment that
// goes with it for translation, and a null comment means there is none. Initialisation is by
// position and nearly all members are const char*, so two swapped strings still compile and only
// show up as a wrong expectation. The u8 literals fit const char* up to C++17; in C++20 they have
// type char8_t and would not convert.
struct CatalogueRow {
    // Equals the row's position in kCatalogue, 0 to 29, so a row can be found by index or by
    // searching for its id.
    int id;
    // Does not follow from the buttons: row 0 is red and offers a choice, row 1 is red with only
    // "OK", and row 10 has only "OK" but is not red.
    bool red;
    // Can contain a placeholder to be filled in before display: %L1 in row 6, where Qt's L asks
    // for a number in the locale's format, and %1 in rows 9 and 22. Line breaks are part of the
    // text. Titles are not unique: rows 13 and 14 share one, as do 17 and 18, and 19 and 20, so a
    // title alone cannot identify a popup.
    const char* title; const char* titleComment;
    // Row 0 is the one with the single space, and its comment is null. Rows 13 and 14 end in a
    // space after the full stop, which an exact comparison will notice. Row 22 repeats %1 here, so
    // its title and description both need the value filled in. Rows 27 to 29 have null comments
    // for title and description although both hold real text.
    const char* description; const char* descriptionComment; // description " " is not translated
    // Qt looks up a translation by text and comment together, so the same label can be several
    // entries. "Change" occurs with three comments: "language change dialog" in rows 7 and 8, the
    // 'restore' variant in row 12, and "dialog button" in rows 13 to 15 and 27 to 29. Merging them
    // would change which translation is found.
    const char* accept; const char* acceptComment;
    // Empty exactly in the rows whose accept label is "OK", and the comment is then null. The
    // apostrophes differ on purpose of an exact match: rows 15, 17 and 19 use the plain ASCII one,
    // rows 18 and 20 use U+2019, which is three bytes in UTF-8.
    const char* reject; const char* rejectComment; // "" when there is none
    // Set only in rows 25 to 29: the streaming settings title in 25 and 26, "Video Standard" in 27
    // to 29, all with the same comment. An unset title is an empty string, not a null pointer, so
    // it can be compared as text without a null check.
    const char* windowTitle; const char* windowTitleComment; // "" when none is set
};

// The fixed size guards one direction only. A thirty-first row does not compile, but a missing one
// leaves a zero-filled entry at the end, with id 0 and null text pointers, so the size must change
// together with the rows. Being static in a header, the table is a separate copy in each source
// file that includes it.
static const CatalogueRow kCatalogue[30] = {
    {0, true, u8"Do you want to apply these settings to all unlocked\ncameras? This will affect the on air cameras.", u8"warning dialog text", u8" ", nullptr, u8"Paste to all", u8"dialog button", u8"Cancel", u8"dialog button", u8"", nullptr},
    {1, true, u8"IXOR cannot write your capture file to disk", u8"error dialog text", u8"Please check that the filename and path are valid.", u8"error dialog text", u8"OK", u8"dialog button", u8"", nullptr, u8"", nullptr},
    {2, true, u8"No space available to add a new macro.", u8"error dialog text", u8"Please delete an existing macro before adding a new one.", u8"error dialog text", u8"OK", u8"dialog button", u8"", nullptr, u8"", nullptr},
    {3, false, u8"Are you sure you want to delete this macro?", u8"warning dialog text", u8"This cannot be undone.", u8"warning dialog text", u8"Delete", u8"dialog button", u8"Cancel", u8"dialog button", u8"", nullptr},
    {4, true, u8"Your installation is missing some components.", u8"error dialog text", u8"Please reinstall the IXOR software.", u8"error dialog text", u8"OK", u8"dialog button", u8"", nullptr, u8"", nullptr},
    {5, true, u8"IXOR is aborting your capture", u8"error dialog text", u8"You have less than 30 seconds of space left on your disk.", u8"error dialog text", u8"OK", u8"dialog button", u8"", nullptr, u8"", nullptr},
    {6, true, u8"The clip player has a maximum of %L1 frames\navailable. Your current selection will not fit\ninto the clip player.", u8"warning dialog text", u8"You can increase the clip player size in the\nsettings page.", u8"warning dialog text", u8"OK", u8"dialog button", u8"", nullptr, u8"", nullptr},
    {7, false, u8"You are about to change the language\nof your IXOR Software Control", u8"language change dialog", u8"Your IXOR Software Control will restart in the language\nyou have selected.", u8"language change dialog", u8"Change", u8"language change dialog", u8"Cancel", u8"language change dialog", u8"", nullptr},
    {8, false, u8"Changing the language of your IXOR Software Control\nwill stop the current recording", u8"language change dialog", u8"Your IXOR Software Control will restart and stop your\nrecording which could damage your file.", u8"language change dialog", u8"Change", u8"language change dialog", u8"Cancel", u8"language change dialog", u8"", nullptr},
    {9, false, u8"The file you are trying to restore is from an\n%1", u8"warning dialog text. %1 is the name of the switcher product", u8"Some files may not restore correctly.", u8"warning dialog text", u8"OK", u8"dialog button", u8"", nullptr, u8"", nullptr},
    {10, false, u8"Restore failed", u8"warning dialog text", u8"You seem to be trying to load the wrong type of file.\nPlease check the file before trying again.", u8"warning dialog text", u8"OK", u8"dialog button", u8"", nullptr, u8"", nullptr},
    {11, false, u8"The file you are trying to restore is from\na different IXOR software version", u8"warning dialog text", u8"Some files may not restore correctly.", u8"warning dialog text", u8"OK", u8"dialog button", u8"", nullptr, u8"", nullptr},
    {12, false, u8"You are about to restore a different video mode.\nThis will restart your IXOR.", u8"warning dialog text", u8"Some files may not restore correctly.", u8"warning dialog text", u8"Change", u8"'restore': language change dialog", u8"Cancel", u8"language change dialog", u8"", nullptr},
    {13, false, u8"Change Video Standard?", u8"warning dialog text", u8"Changing video standard may erase the frames\nin the media pool. ", u8"warning dialog text", u8"Change", u8"dialog button", u8"Cancel", u8"dialog button", u8"", nullptr},
    {14, false, u8"Change Video Standard?", u8"warning dialog text", u8"Changing video standard will erase the frames\nin the media pool and restart the switcher. ", u8"warning dialog text", u8"Change", u8"dialog button", u8"Cancel", u8"dialog button", u8"", nullptr},
    {15, false, u8"Changing the Media Pool split will erase all\nclip frames in the Media Pool", u8"warning dialog text", u8"This cannot be undone.", u8"warning dialog text", u8"Change", u8"dialog button", u8"Don't Change", u8"dialog button", u8"", nullptr},
    {16, true, u8"IXOR requires QuickTime 7.6 or later", u8"capture palette quicktime", u8"Please install QuickTime and try again.", u8"capture palette quicktime", u8"OK", u8"dialog button", u8"", nullptr, u8"", nullptr},
    {17, false, u8"IXOR is currently recording", u8"warning dialog text", u8"Exiting will stop your recording and could\ndamage your file.", u8"warning dialog text", u8"Exit", u8"dialog button", u8"Don't Exit", u8"dialog button", u8"", nullptr},
    {18, false, u8"IXOR is currently recording", u8"warning dialog text", u8"Disconnecting will stop your recording and could\ndamage your file.", u8"warning dialog text", u8"Disconnect", u8"dialog button", u8"Don\u2019t Disconnect", u8"dialog button", u8"", nullptr},
    {19, false, u8"IXOR is trying to save", u8"warning dialog text", u8"Exiting will stop saving your session.", u8"warning dialog text when saving profile settings", u8"Exit", u8"dialog button", u8"Don't Exit", u8"dialog button", u8"", nullptr},
    {20, false, u8"IXOR is trying to save", u8"warning dialog text", u8"Disconnecting will stop saving your session.", u8"warning dialog text when saving profile settings", u8"Disconnect", u8"dialog button", u8"Don\u2019t Disconnect", u8"dialog button", u8"", nullptr},
    {21, true, u8"Your switcher requires a software update.", u8"error dialog text", u8"To update your switcher please launch IXOR Setup.\nYou may need to connect your switcher via USB.", u8"error dialog, to notify the user the switcher needs a software update using the IXOR Setup", u8"Launch IXOR Setup", u8"dialog button to launch IXOR Setup", u8"Close", u8"dialog button", u8"", nullptr},
    {22, false, u8"Reset %1 labels?", u8"warning dialog text. %1 is one of 'Input', 'Output', or 'Media' in your language of choice", u8"All %1 labels will be changed back to their\nfactory default values.", u8"warning dialog text", u8"Reset", u8"dialog button", u8"Cancel", u8"dialog button", u8"", nullptr},
    {23, true, u8"Can't launch IXOR Setup.", u8"error dialog text", u8"Please make sure your software is properly installed.", u8"error dialog text", u8"OK", u8"dialog button", u8"", nullptr, u8"", nullptr},
    {24, true, u8"Cannot connect to the selected switcher.", u8"warning dialog text", u8"Please make sure the switcher is turned on and\nall cables are connected.", u8"warning dialog text", u8"OK", u8"dialog button", u8"", nullptr, u8"", nullptr},
    {25, false, u8"Loading streaming settings failed", u8"warning dialog text", u8"Your settings file has failed to load. Please check\nyour file and try again.", u8"warning dialog text", u8"OK", u8"dialog button", u8"", nullptr, u8"IXOR Streaming Settings", u8"Settings General Warning"},
    {26, false, u8"Remove imported settings?", u8"warning dialog text", u8"This will remove all the stored imported streaming settings.\nDo you want to continue?", u8"warning dialog text", u8"Remove", u8"dialog button", u8"Cancel", u8"dialog button", u8"IXOR Streaming Settings", u8"Settings General Warning"},
    {27, false, u8"Your Switcher is recording", nullptr, u8"Changing video standard will stop your recording.", nullptr, u8"Change", u8"dialog button", u8"Cancel", u8"dialog button", u8"Video Standard", u8"Settings General Warning"},
    {28, false, u8"Your Switcher is streaming", nullptr, u8"Changing video standard will stop your stream.", nullptr, u8"Change", u8"dialog button", u8"Cancel", u8"dialog button", u8"Video Standard", u8"Settings General Warning"},
    {29, false, u8"Your Switcher is recording and streaming", nullptr, u8"Changing video standard will stop your recording and stream.", nullptr, u8"Change", u8"dialog button", u8"Cancel", u8"dialog button", u8"Video Standard", u8"Settings General Warning"},
};

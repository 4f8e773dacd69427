<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>qw::AppModel</name>
    <message>
        <source>Sample Plan Set</source>
        <translation></translation>
    </message>
    <message>
        <source>The sample set couldn’t be written. Check that there is free space on this computer and try again.</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>qw::EmptyStateView</name>
    <message>
        <source>Try a Sample Set</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>qw::AppCommands</name>
    <message>
        <source>&amp;Edit</source>
        <translation></translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation></translation>
    </message>
    <message>
        <source>More Apps…</source>
        <translation></translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>qw::SettingsView</name>
    <message>
        <source>Settings</source>
        <translation></translation>
    </message>
    <message>
        <source>Reading</source>
        <translation></translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation></translation>
    </message>
    <message>
        <source>More Apps</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>qw::KinfolioView</name>
    <message>
        <source>More Apps</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>qw::ReadingTab</name>
    <message>
        <source>Read scanned pages with text recognition</source>
        <translation></translation>
    </message>
    <message>
        <source>Pages with their own text are always read directly. Text recognition runs on this computer.</source>
        <translation></translation>
    </message>
    <message>
        <source>Clean up recognized titles (test)</source>
        <translation></translation>
    </message>
    <message>
        <source>Fixes look-alike characters in sheet titles (0 and O, 1 and l, rn and m, 5 and S, 8 and B) only when the result is a common sheet-title word, and shows every change in the review table. Sheet numbers are never changed. Off until it has been measured on real scans.</source>
        <translation></translation>
    </message>
    <message>
        <source>Saved title-block boxes</source>
        <translation></translation>
    </message>
    <message>
        <source>Forget All…</source>
        <translation></translation>
    </message>
    <message>
        <source>%1 keeps the box you used for each set, by its file name without dates and revision marks, so the next issue starts with it.</source>
        <translation></translation>
    </message>
    <message>
        <source>Forget every saved title-block box?</source>
        <translation></translation>
    </message>
    <message>
        <source>Forget All</source>
        <translation></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>qw::PrivacyTab</name>
    <message>
        <source>Your plan sets stay on this computer. %1 reads the PDF you open or drop, reads its text (or recognizes it, on this computer), and writes only into the folder you choose. It never changes or moves the original. Nothing is collected.</source>
        <translation></translation>
    </message>
    <message>
        <source>A sheet you export holds only what its page needs. Two things of other sheets can still be in it: fonts sheets share travel whole, with the list of characters in them, and a bookmark’s group keeps its name. To hide text for good, redact it before you export.</source>
        <translation></translation>
    </message>
    <message>
        <source>%1 goes online only to look for updates on the maker’s web site and, when you open the list of the maker’s other apps, to download that list from the same site, at most once a day. It is the same file for everyone.</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>qw::UpdateCommand</name>
    <message>
        <source>You’re up to date</source>
        <translation></translation>
    </message>
    <message>
        <source>%1 %2 is the newest version. %3 checks for updates on its own and will let you know when there’s a new one.</source>
        <translation></translation>
    </message>
    <message>
        <source>Couldn’t check for updates</source>
        <translation></translation>
    </message>
    <message>
        <source>Check your internet connection and try again. %1 also checks on its own about once a day.</source>
        <translation></translation>
    </message>
    <message>
        <source>This app</source>
        <translation></translation>
    </message>
    <message>
        <source>OK</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>qw::StandardUpdateDriver</name>
    <message>
        <source>%1 was updated.</source>
        <translation></translation>
    </message>
    <message>
        <source>A new version of %1 is available: %2.</source>
        <translation></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation></translation>
    </message>
    <message>
        <source>Check Automatically</source>
        <translation></translation>
    </message>
    <message>
        <source>Check for updates automatically?</source>
        <translation></translation>
    </message>
    <message>
        <source>Checking for updates…</source>
        <translation></translation>
    </message>
    <message>
        <source>Don’t Check</source>
        <translation></translation>
    </message>
    <message>
        <source>Downloading update…</source>
        <translation></translation>
    </message>
    <message>
        <source>Install Update</source>
        <translation></translation>
    </message>
    <message>
        <source>Install and Relaunch</source>
        <translation></translation>
    </message>
    <message>
        <source>Installing update…</source>
        <translation></translation>
    </message>
    <message>
        <source>Later</source>
        <translation></translation>
    </message>
    <message>
        <source>Learn More…</source>
        <translation></translation>
    </message>
    <message>
        <source>Preparing update…</source>
        <translation></translation>
    </message>
    <message>
        <source>Remind Me Later</source>
        <translation></translation>
    </message>
    <message>
        <source>Should %1 check for updates on its own about once a day?</source>
        <translation></translation>
    </message>
    <message>
        <source>Skip This Version</source>
        <translation></translation>
    </message>
    <message>
        <source>Software Update</source>
        <translation></translation>
    </message>
    <message>
        <source>The update is ready to install.</source>
        <translation></translation>
    </message>
    <message>
        <source>Update Error</source>
        <translation></translation>
    </message>
    <message>
        <source>You have version %1.</source>
        <translation></translation>
    </message>
    <message>
        <source>You’re up to date</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>qw::Updater</name>
    <message>
        <source>No update feed address is configured.</source>
        <translation></translation>
    </message>
    <message>
        <source>The update feed address is refused because it isn’t an https address.</source>
        <translation></translation>
    </message>
    <message>
        <source>The update feed couldn’t be reached.</source>
        <translation></translation>
    </message>
    <message>
        <source>The update feed couldn’t be read (status %1).</source>
        <translation></translation>
    </message>
    <message>
        <source>The update feed couldn’t be read.</source>
        <translation></translation>
    </message>
    <message>
        <source>The update feed is too large to be read.</source>
        <translation></translation>
    </message>
    <message>
        <source>The update feed redirects in a loop.</source>
        <translation></translation>
    </message>
    <message>
        <source>The update feed redirects to another site, which is refused.</source>
        <translation></translation>
    </message>
    <message>
        <source>The update feed redirects too many times.</source>
        <translation></translation>
    </message>
    <message>
        <source>Version %1 is the newest version available.</source>
        <translation></translation>
    </message>
</context>
</TS>

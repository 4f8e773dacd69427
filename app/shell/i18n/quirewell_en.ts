<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>WidgetDialogs</name>
    <message>
        <source>Cancel</source>
        <translation></translation>
    </message>
    <message>
        <source>PDF documents (*.pdf *.PDF)</source>
        <translation></translation>
    </message>
    <message>
        <source>About %1</source>
        <translation></translation>
    </message>
    <message>
        <source>OK</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>qw::AppCommands</name>
    <message>
        <source>&amp;File</source>
        <translation></translation>
    </message>
    <message>
        <source>Open Plan Set…</source>
        <translation></translation>
    </message>
    <message>
        <source>Close Set</source>
        <translation></translation>
    </message>
    <message>
        <source>Export Sheets…</source>
        <translation></translation>
    </message>
    <message>
        <source>Quit</source>
        <translation></translation>
    </message>
    <message>
        <source>&amp;Sheets</source>
        <translation></translation>
    </message>
    <message>
        <source>Title Block Region…</source>
        <translation></translation>
    </message>
    <message>
        <source>Read Sheets Again</source>
        <translation></translation>
    </message>
    <message>
        <source>Next Sheet to Review</source>
        <translation></translation>
    </message>
    <message>
        <source>Mark as Checked</source>
        <translation></translation>
    </message>
    <message>
        <source>Include Selected Sheets</source>
        <translation></translation>
    </message>
    <message>
        <source>Leave Out Selected Sheets</source>
        <translation></translation>
    </message>
    <message>
        <source>About %1</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>qw::EmptyStateView</name>
    <message>
        <source>Drop a plan set PDF here</source>
        <translation></translation>
    </message>
    <message>
        <source>%1 reads each sheet’s number and title from its title block, lets you check every one, then saves one PDF per sheet, named the way you choose, with a sheet index.</source>
        <translation></translation>
    </message>
    <message>
        <source>Open Plan Set…</source>
        <translation></translation>
    </message>
    <message>
        <source>Works with PDFs from any CAD program or platform. Scanned sets are read with text recognition on this computer. Your set never leaves it.</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>qw::ProgressPane</name>
    <message>
        <source>Progress</source>
        <translation></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation></translation>
    </message>
    <message>
        <source>%1 percent</source>
        <translation></translation>
    </message>
    <message>
        <source>%1%</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>qw::RootView</name>
    <message>
        <source>Couldn’t Do That</source>
        <translation></translation>
    </message>
    <message>
        <source>OK</source>
        <translation></translation>
    </message>
</context>
</TS>

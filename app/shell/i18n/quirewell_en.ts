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
    <name>qw::PagePreview</name>
    <message>
        <source>Page %1, with the title-block box outlined</source>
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
    <name>qw::RegionCanvas</name>
    <message>
        <source>Page %1. Drag to draw the title-block box.</source>
        <translation></translation>
    </message>
    <message>
        <source>No box yet</source>
        <translation></translation>
    </message>
    <message>
        <source>Box from %1% to %2% across and %3% to %4% down</source>
        <translation></translation>
    </message>
    <message>
        <source>Drawing the page…</source>
        <translation></translation>
    </message>
    <message>
        <source>Arrow keys move the box. Shift with the arrow keys makes it wider, narrower, taller or shorter.</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>qw::RegionEditorView</name>
    <message>
        <source>Title block</source>
        <translation></translation>
    </message>
    <message>
        <source>Previous page</source>
        <translation></translation>
    </message>
    <message>
        <source>Next page</source>
        <translation></translation>
    </message>
    <message>
        <source>Check a few pages: the same box is used on all of them.</source>
        <translation></translation>
    </message>
    <message>
        <source>This is the box saved for this set. Drag a new one if the title block moved.</source>
        <translation></translation>
    </message>
    <message>
        <source>The box was placed where the sheet numbers are. Check it covers the sheet number and title, or drag a new box, then read the sheets.</source>
        <translation></translation>
    </message>
    <message>
        <source>No title block was found. Drag a box around the sheet number and title on this page.</source>
        <translation></translation>
    </message>
    <message>
        <source>Drag on the page to draw a box around the sheet number and title. It’s used on every page and kept for this set.</source>
        <translation></translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>qw::RegionSidebar</name>
    <message>
        <source>Lower Right</source>
        <translation></translation>
    </message>
    <message>
        <source>Right Strip</source>
        <translation></translation>
    </message>
    <message>
        <source>Bottom Strip</source>
        <translation></translation>
    </message>
    <message>
        <source>On this page</source>
        <translation></translation>
    </message>
    <message>
        <source>Sheet number</source>
        <translation></translation>
    </message>
    <message>
        <source>Title</source>
        <translation></translation>
    </message>
    <message>
        <source>No sheet number inside the box.</source>
        <translation></translation>
    </message>
    <message>
        <source>Read with text recognition (no text layer here).</source>
        <translation></translation>
    </message>
    <message>
        <source>Reading this page</source>
        <translation></translation>
    </message>
    <message>
        <source>Quick boxes</source>
        <translation></translation>
    </message>
    <message>
        <source>Find It Again</source>
        <translation></translation>
    </message>
    <message>
        <source>Use a Box From Another Set</source>
        <translation></translation>
    </message>
    <message>
        <source>Read scanned pages with text recognition</source>
        <translation></translation>
    </message>
    <message>
        <source>Pages with their own text are read directly. Text recognition runs on this computer.</source>
        <translation></translation>
    </message>
    <message>
        <source>Back to the Sheets</source>
        <translation></translation>
    </message>
    <message numerus="yes">
        <source>Read %n Pages</source>
        <translation>
            <numerusform>Read %n Page</numerusform>
            <numerusform>Read %n Pages</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../../screens/RegionSidebar.cpp" line="0"/>
        <source>Finding…</source>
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
<context>
    <name>qw::TitleBlockCrop</name>
    <message>
        <source>Title block of page %1</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>qw::QuirewellApp</name>
    <message>
        <location filename="../QuirewellApp.cpp" line="0"/>
        <source>Couldn’t Show the Folder</source>
        <translation></translation>
    </message>
    <message>
        <location filename="../QuirewellApp.cpp" line="0"/>
        <source>No file manager opened the folder. The sheets are in:
%1</source>
        <translation></translation>
    </message>
</context>
</TS>

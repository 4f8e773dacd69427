<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>qw::AppModel</name>
    <message numerus="yes">
        <source>%1 · %n sheets · %2</source>
        <translation>
            <numerusform>%1 · %n sheet · %2</numerusform>
            <numerusform>%1 · %n sheets · %2</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n files were saved, in “%2”. They are whole and checked; the rest and the index are missing.</source>
        <translation>
            <numerusform>%1 of %n file was saved, in “%2”. The index is missing.</numerusform>
            <numerusform>%1 of %n files were saved, in “%2”. They are whole and checked; the rest and the index are missing.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>qw::ExportDoneSheet</name>
    <message numerus="yes">
        <source>%n files in “%1”.</source>
        <translation>
            <numerusform>%n file in “%1”.</numerusform>
            <numerusform>%n files in “%1”.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>qw::NamingPanel</name>
    <message numerus="yes">
        <source>Export %n Sheets…</source>
        <translation>
            <numerusform>Export %n Sheet…</numerusform>
            <numerusform>Export %n Sheets…</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Longest name: %n characters</source>
        <translation>
            <numerusform>Longest name: %n character</numerusform>
            <numerusform>Longest name: %n characters</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>qw::RegionSidebar</name>
    <message numerus="yes">
        <source>Read %n Pages</source>
        <translation>
            <numerusform>Read %n Page</numerusform>
            <numerusform>Read %n Pages</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>qw::ReviewHeader</name>
    <message numerus="yes">
        <source>%n pages</source>
        <translation>
            <numerusform>%n page</numerusform>
            <numerusform>%n pages</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n sheets to export</source>
        <translation>
            <numerusform>%n sheet to export</numerusform>
            <numerusform>%n sheets to export</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n to check</source>
        <translation>
            <numerusform>%n to check</numerusform>
            <numerusform>%n to check</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n pages could not be read</source>
        <extracomment>Added to the counts line when pages could not be read: &quot;2 pages could not be read&quot;.</extracomment>
        <translation>
            <numerusform>%n page could not be read</numerusform>
            <numerusform>%n pages could not be read</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>qw::SheetDetail</name>
    <message numerus="yes">
        <source>%n sheets selected</source>
        <translation>
            <numerusform>%n sheet selected</numerusform>
            <numerusform>%n sheets selected</numerusform>
        </translation>
    </message>
</context>
</TS>

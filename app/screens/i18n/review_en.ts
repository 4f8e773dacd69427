<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>qw::ExportDoneSheet</name>
    <message numerus="yes">
        <location filename="../ExportSheets.cpp" line="+133"/>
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
        <location filename="../NamingPanel.cpp" line="+337"/>
        <location line="+25"/>
        <source>Export %n Sheets…</source>
        <translation>
            <numerusform>Export %n Sheet…</numerusform>
            <numerusform>Export %n Sheets…</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location filename="../NamingPanel.cpp" line="359"/>
        <source>Longest name: %n characters</source>
        <translation>
            <numerusform>Longest name: %n character</numerusform>
            <numerusform>Longest name: %n characters</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>qw::SheetDetail</name>
    <message numerus="yes">
        <location filename="../InspectorView.cpp" line="+238"/>
        <source>%n sheets selected</source>
        <translation>
            <numerusform>%n sheet selected</numerusform>
            <numerusform>%n sheets selected</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>qw::ReviewHeader</name>
    <message numerus="yes">
        <location filename="../ReviewView.cpp" line="95"/>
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
</context>
</TS>

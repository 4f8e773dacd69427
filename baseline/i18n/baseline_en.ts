<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Trellisgate</name>
    <message>
        <source>&amp;Help</source>
        <translation></translation>
    </message>
    <message>
        <source>Close Window</source>
        <translation></translation>
    </message>
    <message>
        <source>%1 Help</source>
        <translation></translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>qw::AppModel</name>
    <message>
        <location filename="../AppModel.cpp" line="434"/>
        <source>Splits a plan set into named sheets, on this computer. Check every name before you submit: %1 reads title blocks; it doesn’t check plans against any code or rule.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="87"/>
        <source>General</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="88"/>
        <source>Hazardous Materials</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="89"/>
        <source>Survey</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="90"/>
        <source>Geotechnical</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="91"/>
        <source>Civil</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="92"/>
        <source>Landscape</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="93"/>
        <source>Structural</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="94"/>
        <source>Architectural</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="95"/>
        <source>Interiors</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="96"/>
        <source>Equipment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="97"/>
        <location filename="../AppModelExport.cpp" line="109"/>
        <source>Fire Protection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="98"/>
        <source>Plumbing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="99"/>
        <source>Process</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="100"/>
        <source>Mechanical</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="101"/>
        <source>Electrical</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="102"/>
        <source>Distributed Energy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="103"/>
        <source>Telecommunications</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="104"/>
        <source>Resource</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="105"/>
        <source>Other Disciplines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="106"/>
        <source>Contractor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="107"/>
        <source>Operations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="108"/>
        <source>Interior Design</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="110"/>
        <source>Fire Alarm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="111"/>
        <source>Life Safety</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="112"/>
        <source>Unnumbered</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="113"/>
        <source>Other</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="120"/>
        <location filename="../AppModelExport.cpp" line="126"/>
        <location filename="../AppModelExport.cpp" line="127"/>
        <source>Sheet Index</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="121"/>
        <source>Sheet Number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="122"/>
        <source>Sheet Title</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="123"/>
        <source>Discipline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="124"/>
        <source>Source Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="125"/>
        <source>File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="128"/>
        <source>unfinished</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <location filename="../AppModelExport.cpp" line="130"/>
        <source>%1 · %n sheets · %2</source>
        <translation>
            <numerusform>%1 · %n sheet · %2</numerusform>
            <numerusform>%1 · %n sheets · %2</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="165"/>
        <source>Export Here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="166"/>
        <source>%1 makes a new folder here for the sheets. Nothing is overwritten.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="184"/>
        <source>%1 - Sheets</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="194"/>
        <source>Writing sheets…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="238"/>
        <source>This PDF can’t be copied exactly: it’s damaged, or parts of it can be read two ways. %1 doesn’t save changed drawings, so you can read its sheets but not export them. Save it again from the program that made it and open that one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="244"/>
        <source>This PDF can’t be copied exactly: the copy of page %1 didn’t match, so it wasn’t kept. %2 doesn’t save changed drawings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="249"/>
        <source>This PDF can’t be copied exactly: it’s protected (encrypted). %1 doesn’t save changed drawings, so you can read its sheets but not export them. Ask for an unprotected PDF, or save one from the program that made it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="284"/>
        <source>The plan set couldn’t be read. Check that its file is still there and readable, then open it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="287"/>
        <source>The sheets couldn’t be written there. Choose a folder you can save to and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <location filename="../AppModelExport.cpp" line="290"/>
        <source>%1 of %n files were saved, in “%2”. They are whole and checked; the rest and the index are missing.</source>
        <translation>
            <numerusform>%1 of %n file was saved, in “%2”. The index is missing.</numerusform>
            <numerusform>%1 of %n files were saved, in “%2”. They are whole and checked; the rest and the index are missing.</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="300"/>
        <source>Nothing was saved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="59"/>
        <source>Choose a plan set PDF. It is only read, never changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="77"/>
        <source>That isn’t a PDF. Drop a plan set saved as a PDF.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="77"/>
        <source>Only files on this computer can be opened. Save the PDF first, then drop the saved file.</source>
        <translation></translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="92"/>
        <source>Your corrections to sheet numbers and titles will be lost.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="97"/>
        <source>Close the set with sheet edits not exported?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="97"/>
        <source>Close Set</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="101"/>
        <source>Open another set with sheet edits not exported?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="101"/>
        <source>Open Anyway</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="104"/>
        <source>Close the window with sheet edits not exported?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="105"/>
        <source>Closing the window quits %1. Your corrections to sheet numbers and titles will be lost.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="108"/>
        <source>Close and Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="111"/>
        <source>Quit with sheet edits not exported?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="111"/>
        <source>Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="159"/>
        <source>Opening the set…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="198"/>
        <source>Looking for the title block…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="267"/>
        <source>This PDF is password-protected. Save a copy without the password from the program it came from, and open that one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="270"/>
        <source>This PDF has no pages.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="276"/>
        <source>This file couldn’t be read as a PDF.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelReading.cpp" line="47"/>
        <source>Reading title blocks…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelRegion.cpp" line="63"/>
        <source>No title block was found. Draw a box around it on the page.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="0"/>
        <source>This file isn’t there. It may have been moved, renamed or deleted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="0"/>
        <source>Close the window while the sheets are being exported?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="0"/>
        <source>Quit while the sheets are being exported?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="0"/>
        <source>The export stops. The files saved so far are kept whole and checked, in a folder marked unfinished; the rest and the index are not written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="0"/>
        <source>Stop and Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="0"/>
        <source>Stop and Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="0"/>
        <source>The plan set changed on disk since it was read. Open it again to read the new version.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="0"/>
        <source>The disk is full. Make room on it, or choose a folder on another disk, and try again.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>

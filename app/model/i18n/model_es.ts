<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>qw::AppModel</name>
    <message>
        <location filename="../AppModel.cpp" line="434"/>
        <source>Splits a plan set into named sheets, on this computer. Check every name before you submit: %1 reads title blocks; it doesn’t check plans against any code or rule.</source>
        <translation>Divide un juego de planos en hojas con nombre, en este ordenador. Revisa cada nombre antes de entregar: %1 lee los cajetines; no comprueba los planos con ninguna norma ni reglamento.</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="87"/>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="88"/>
        <source>Hazardous Materials</source>
        <translation>Materiales peligrosos</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="89"/>
        <source>Survey</source>
        <translation>Topografía</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="90"/>
        <source>Geotechnical</source>
        <translation>Geotecnia</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="91"/>
        <source>Civil</source>
        <translation>Obra civil</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="92"/>
        <source>Landscape</source>
        <translation>Paisajismo</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="93"/>
        <source>Structural</source>
        <translation>Estructuras</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="94"/>
        <source>Architectural</source>
        <translation>Arquitectura</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="95"/>
        <source>Interiors</source>
        <translation>Interiores</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="96"/>
        <source>Equipment</source>
        <translation>Equipamiento</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="97"/>
        <location filename="../AppModelExport.cpp" line="109"/>
        <source>Fire Protection</source>
        <translation>Protección contra incendios</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="98"/>
        <source>Plumbing</source>
        <translation>Fontanería</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="99"/>
        <source>Process</source>
        <translation>Procesos</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="100"/>
        <source>Mechanical</source>
        <translation>Mecánica</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="101"/>
        <source>Electrical</source>
        <translation>Electricidad</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="102"/>
        <source>Distributed Energy</source>
        <translation>Energía distribuida</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="103"/>
        <source>Telecommunications</source>
        <translation>Telecomunicaciones</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="104"/>
        <source>Resource</source>
        <translation>Recursos</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="105"/>
        <source>Other Disciplines</source>
        <translation>Otras disciplinas</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="106"/>
        <source>Contractor</source>
        <translation>Contratista</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="107"/>
        <source>Operations</source>
        <translation>Operaciones</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="108"/>
        <source>Interior Design</source>
        <translation>Diseño interior</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="110"/>
        <source>Fire Alarm</source>
        <translation>Alarma de incendios</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="111"/>
        <source>Life Safety</source>
        <translation>Seguridad de personas</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="112"/>
        <source>Unnumbered</source>
        <translation>Sin número</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="113"/>
        <source>Other</source>
        <translation>Otros</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="120"/>
        <location filename="../AppModelExport.cpp" line="126"/>
        <location filename="../AppModelExport.cpp" line="127"/>
        <source>Sheet Index</source>
        <translation>Índice de hojas</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="121"/>
        <source>Sheet Number</source>
        <translation>Número de hoja</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="122"/>
        <source>Sheet Title</source>
        <translation>Título de hoja</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="123"/>
        <source>Discipline</source>
        <translation>Disciplina</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="124"/>
        <source>Source Page</source>
        <translation>Página de origen</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="125"/>
        <source>File</source>
        <translation>Archivo</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="128"/>
        <source>unfinished</source>
        <translation>sin terminar</translation>
    </message>
    <message numerus="yes">
        <location filename="../AppModelExport.cpp" line="130"/>
        <source>%1 · %n sheets · %2</source>
        <translation>
            <numerusform>%1 · %n hoja · %2</numerusform>
            <numerusform>%1 · %n hojas · %2</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="165"/>
        <source>Export Here</source>
        <translation>Exportar aquí</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="166"/>
        <source>%1 makes a new folder here for the sheets. Nothing is overwritten.</source>
        <translation>%1 crea aquí una carpeta nueva para las hojas. No se sobrescribe nada.</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="184"/>
        <source>%1 - Sheets</source>
        <translation>%1 - Hojas</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="194"/>
        <source>Writing sheets…</source>
        <translation>Escribiendo hojas…</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="238"/>
        <source>This PDF can’t be copied exactly: it’s damaged, or parts of it can be read two ways. %1 doesn’t save changed drawings, so you can read its sheets but not export them. Save it again from the program that made it and open that one.</source>
        <translation>Este PDF no se puede copiar con exactitud: está dañado o partes de él se pueden leer de dos maneras. %1 no guarda dibujos modificados, así que puedes leer sus hojas pero no exportarlas. Guárdalo de nuevo desde el programa que lo creó y abre ese.</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="244"/>
        <source>This PDF can’t be copied exactly: the copy of page %1 didn’t match, so it wasn’t kept. %2 doesn’t save changed drawings.</source>
        <translation>Este PDF no se puede copiar con exactitud: la copia de la página %1 no coincidía, así que no se conservó. %2 no guarda dibujos modificados.</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="249"/>
        <source>This PDF can’t be copied exactly: it’s protected (encrypted). %1 doesn’t save changed drawings, so you can read its sheets but not export them. Ask for an unprotected PDF, or save one from the program that made it.</source>
        <translation>Este PDF no se puede copiar con exactitud: está protegido (cifrado). %1 no guarda dibujos modificados, así que puedes leer sus hojas pero no exportarlas. Pide un PDF sin protección o guarda uno desde el programa que lo creó.</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="284"/>
        <source>The plan set couldn’t be read. Check that its file is still there and readable, then open it again.</source>
        <translation>No se pudo leer el juego de planos. Comprueba que su archivo sigue ahí y se puede leer, y vuelve a abrirlo.</translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="287"/>
        <source>The sheets couldn’t be written there. Choose a folder you can save to and try again.</source>
        <translation>No se pudieron escribir las hojas ahí. Elige una carpeta en la que puedas guardar y vuelve a intentarlo.</translation>
    </message>
    <message numerus="yes">
        <location filename="../AppModelExport.cpp" line="290"/>
        <source>%1 of %n files were saved, in “%2”. They are whole and checked; the rest and the index are missing.</source>
        <translation>
            <numerusform>Se guardó %1 de %n archivo, en «%2». Falta el índice.</numerusform>
            <numerusform>Se guardaron %1 de %n archivos, en «%2». Están completos y comprobados; faltan los demás y el índice.</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../AppModelExport.cpp" line="300"/>
        <source>Nothing was saved.</source>
        <translation>No se guardó nada.</translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="59"/>
        <source>Choose a plan set PDF. It is only read, never changed.</source>
        <translation>Elige un juego de planos en PDF. Solo se lee, nunca se modifica.</translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="77"/>
        <source>That isn’t a PDF. Drop a plan set saved as a PDF.</source>
        <translation>Eso no es un PDF. Suelta un juego de planos guardado como PDF.</translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="77"/>
        <source>Only files on this computer can be opened. Save the PDF first, then drop the saved file.</source>
        <translation>Solo se pueden abrir archivos de este ordenador. Guarda primero el PDF y suelta el archivo guardado.</translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="92"/>
        <source>Your corrections to sheet numbers and titles will be lost.</source>
        <translation>Se perderán tus correcciones de números y títulos de hoja.</translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="97"/>
        <source>Close the set with sheet edits not exported?</source>
        <translation>¿Cerrar el juego con cambios en las hojas sin exportar?</translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="97"/>
        <source>Close Set</source>
        <translation>Cerrar juego</translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="101"/>
        <source>Open another set with sheet edits not exported?</source>
        <translation>¿Abrir otro juego con cambios en las hojas sin exportar?</translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="101"/>
        <source>Open Anyway</source>
        <translation>Abrir de todos modos</translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="104"/>
        <source>Close the window with sheet edits not exported?</source>
        <translation>¿Cerrar la ventana con cambios en las hojas sin exportar?</translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="105"/>
        <source>Closing the window quits %1. Your corrections to sheet numbers and titles will be lost.</source>
        <translation>Al cerrar la ventana se sale de %1. Se perderán tus correcciones de números y títulos de hoja.</translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="108"/>
        <source>Close and Quit</source>
        <translation>Cerrar y salir</translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="111"/>
        <source>Quit with sheet edits not exported?</source>
        <translation>¿Salir con cambios en las hojas sin exportar?</translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="111"/>
        <source>Quit</source>
        <translation>Salir</translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="159"/>
        <source>Opening the set…</source>
        <translation>Abriendo el juego…</translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="198"/>
        <source>Looking for the title block…</source>
        <translation>Buscando el cajetín…</translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="267"/>
        <source>This PDF is password-protected. Save a copy without the password from the program it came from, and open that one.</source>
        <translation>Este PDF está protegido con contraseña. Guarda una copia sin contraseña desde el programa del que procede y abre esa.</translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="270"/>
        <source>This PDF has no pages.</source>
        <translation>Este PDF no tiene páginas.</translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="276"/>
        <source>This file couldn’t be read as a PDF.</source>
        <translation>Este archivo no se pudo leer como PDF.</translation>
    </message>
    <message>
        <location filename="../AppModelReading.cpp" line="47"/>
        <source>Reading title blocks…</source>
        <translation>Leyendo cajetines…</translation>
    </message>
    <message>
        <location filename="../AppModelRegion.cpp" line="63"/>
        <source>No title block was found. Draw a box around it on the page.</source>
        <translation>No se encontró ningún cajetín. Dibuja un recuadro a su alrededor en la página.</translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="0"/>
        <source>This file isn’t there. It may have been moved, renamed or deleted.</source>
        <translation>Este archivo no está. Puede que se haya movido, cambiado de nombre o eliminado.</translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="0"/>
        <source>Close the window while the sheets are being exported?</source>
        <translation>¿Cerrar la ventana mientras se exportan las hojas?</translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="0"/>
        <source>Quit while the sheets are being exported?</source>
        <translation>¿Salir mientras se exportan las hojas?</translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="0"/>
        <source>The export stops. The files saved so far are kept whole and checked, in a folder marked unfinished; the rest and the index are not written.</source>
        <translation>La exportación se detiene. Los archivos guardados hasta ahora se conservan completos y comprobados, en una carpeta marcada como sin terminar; el resto y el índice no se escriben.</translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="0"/>
        <source>Stop and Close</source>
        <translation>Detener y cerrar</translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="0"/>
        <source>Stop and Quit</source>
        <translation>Detener y salir</translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="0"/>
        <source>The plan set changed on disk since it was read. Open it again to read the new version.</source>
        <translation>El juego de planos cambió en el disco después de leerlo. Vuelve a abrirlo para leer la versión nueva.</translation>
    </message>
    <message>
        <location filename="../AppModelOpen.cpp" line="0"/>
        <source>The disk is full. Make room on it, or choose a folder on another disk, and try again.</source>
        <translation>El disco está lleno. Libera espacio o elige una carpeta en otro disco, y vuelve a intentarlo.</translation>
    </message>
</context>
</TS>

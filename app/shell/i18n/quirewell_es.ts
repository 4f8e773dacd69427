<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>WidgetDialogs</name>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>PDF documents (*.pdf *.PDF)</source>
        <translation>Documentos PDF (*.pdf *.PDF)</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>Acerca de %1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>qw::AppCommands</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Archivo</translation>
    </message>
    <message>
        <source>Open Plan Set…</source>
        <translation>Abrir juego de planos…</translation>
    </message>
    <message>
        <source>Close Set</source>
        <translation>Cerrar juego</translation>
    </message>
    <message>
        <source>Export Sheets…</source>
        <translation>Exportar hojas…</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>&amp;Sheets</source>
        <translation>&amp;Hojas</translation>
    </message>
    <message>
        <source>Title Block Region…</source>
        <translation>Zona del cajetín…</translation>
    </message>
    <message>
        <source>Read Sheets Again</source>
        <translation>Volver a leer las hojas</translation>
    </message>
    <message>
        <source>Next Sheet to Review</source>
        <translation>Siguiente hoja por revisar</translation>
    </message>
    <message>
        <source>Mark as Checked</source>
        <translation>Marcar como revisada</translation>
    </message>
    <message>
        <source>Include Selected Sheets</source>
        <translation>Incluir las hojas seleccionadas</translation>
    </message>
    <message>
        <source>Leave Out Selected Sheets</source>
        <translation>Dejar fuera las hojas seleccionadas</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>Acerca de %1</translation>
    </message>
</context>
<context>
    <name>qw::EmptyStateView</name>
    <message>
        <source>Drop a plan set PDF here</source>
        <translation>Suelta aquí el PDF de un juego de planos</translation>
    </message>
    <message>
        <source>%1 reads each sheet’s number and title from its title block, lets you check every one, then saves one PDF per sheet, named the way you choose, with a sheet index.</source>
        <translation>%1 lee el número y el título de cada hoja en su cajetín, te deja revisarlos uno a uno y guarda un PDF por hoja, con el nombre que elijas y con un índice de hojas.</translation>
    </message>
    <message>
        <source>Open Plan Set…</source>
        <translation>Abrir juego de planos…</translation>
    </message>
    <message>
        <source>Works with PDFs from any CAD program or platform. Scanned sets are read with text recognition on this computer. Your set never leaves it.</source>
        <translation>Funciona con PDF de cualquier programa de CAD o plataforma. Los juegos escaneados se leen con reconocimiento de texto en este ordenador. Tu juego nunca sale de él.</translation>
    </message>
</context>
<context>
    <name>qw::ProgressPane</name>
    <message>
        <source>Progress</source>
        <translation>Progreso</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Detener</translation>
    </message>
    <message>
        <source>%1 percent</source>
        <translation>%1 por ciento</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1 %</translation>
    </message>
</context>
<context>
    <name>qw::RootView</name>
    <message>
        <source>Couldn’t Do That</source>
        <translation>No se ha podido hacer</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
</context>
</TS>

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
    <name>qw::PagePreview</name>
    <message>
        <source>Page %1, with the title-block box outlined</source>
        <translation>Página %1, con el recuadro del cajetín marcado</translation>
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
    <name>qw::RegionCanvas</name>
    <message>
        <source>Page %1. Drag to draw the title-block box.</source>
        <translation>Página %1. Arrastra para dibujar el recuadro del cajetín.</translation>
    </message>
    <message>
        <source>No box yet</source>
        <translation>Todavía no hay recuadro</translation>
    </message>
    <message>
        <source>Box from %1% to %2% across and %3% to %4% down</source>
        <translation>Recuadro del %1 % al %2 % a lo ancho y del %3 % al %4 % a lo alto</translation>
    </message>
    <message>
        <source>Drawing the page…</source>
        <translation>Dibujando la página…</translation>
    </message>
    <message>
        <source>Arrow keys move the box. Shift with the arrow keys makes it wider, narrower, taller or shorter.</source>
        <translation>Las flechas mueven el recuadro. Mayús con las flechas lo hace más ancho, más estrecho, más alto o más bajo.</translation>
    </message>
</context>
<context>
    <name>qw::RegionEditorView</name>
    <message>
        <source>Title block</source>
        <translation>Cajetín</translation>
    </message>
    <message>
        <source>Previous page</source>
        <translation>Página anterior</translation>
    </message>
    <message>
        <source>Next page</source>
        <translation>Página siguiente</translation>
    </message>
    <message>
        <source>Check a few pages: the same box is used on all of them.</source>
        <translation>Revisa algunas páginas: se usa el mismo recuadro en todas.</translation>
    </message>
    <message>
        <source>This is the box saved for this set. Drag a new one if the title block moved.</source>
        <translation>Este es el recuadro guardado para este juego. Arrastra uno nuevo si el cajetín se ha movido.</translation>
    </message>
    <message>
        <source>The box was placed where the sheet numbers are. Check it covers the sheet number and title, or drag a new box, then read the sheets.</source>
        <translation>El recuadro se ha puesto donde están los números de hoja. Comprueba que cubre el número y el título de la hoja, o arrastra uno nuevo, y después lee las hojas.</translation>
    </message>
    <message>
        <source>No title block was found. Drag a box around the sheet number and title on this page.</source>
        <translation>No se ha encontrado ningún cajetín. Arrastra un recuadro alrededor del número y el título de la hoja en esta página.</translation>
    </message>
    <message>
        <source>Drag on the page to draw a box around the sheet number and title. It’s used on every page and kept for this set.</source>
        <translation>Arrastra sobre la página para dibujar un recuadro alrededor del número y el título de la hoja. Se usa en todas las páginas y se guarda para este juego.</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>Página %1 de %2</translation>
    </message>
</context>
<context>
    <name>qw::RegionSidebar</name>
    <message>
        <source>Lower Right</source>
        <translation>Abajo a la derecha</translation>
    </message>
    <message>
        <source>Right Strip</source>
        <translation>Franja derecha</translation>
    </message>
    <message>
        <source>Bottom Strip</source>
        <translation>Franja inferior</translation>
    </message>
    <message>
        <source>On this page</source>
        <translation>En esta página</translation>
    </message>
    <message>
        <source>Sheet number</source>
        <translation>Número de hoja</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Título</translation>
    </message>
    <message>
        <source>No sheet number inside the box.</source>
        <translation>No hay ningún número de hoja dentro del recuadro.</translation>
    </message>
    <message>
        <source>Read with text recognition (no text layer here).</source>
        <translation>Leído con reconocimiento de texto (aquí no hay capa de texto).</translation>
    </message>
    <message>
        <source>Reading this page</source>
        <translation>Leyendo esta página</translation>
    </message>
    <message>
        <source>Quick boxes</source>
        <translation>Recuadros rápidos</translation>
    </message>
    <message>
        <source>Find It Again</source>
        <translation>Volver a buscarlo</translation>
    </message>
    <message>
        <source>Use a Box From Another Set</source>
        <translation>Usar el recuadro de otro juego</translation>
    </message>
    <message>
        <source>Read scanned pages with text recognition</source>
        <translation>Leer las páginas escaneadas con reconocimiento de texto</translation>
    </message>
    <message>
        <source>Pages with their own text are read directly. Text recognition runs on this computer.</source>
        <translation>Las páginas con texto propio se leen directamente. El reconocimiento de texto se hace en este ordenador.</translation>
    </message>
    <message>
        <source>Back to the Sheets</source>
        <translation>Volver a las hojas</translation>
    </message>
    <message numerus="yes">
        <source>Read %n Pages</source>
        <translation>
            <numerusform>Leer %n página</numerusform>
            <numerusform>Leer %n páginas</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../../screens/RegionSidebar.cpp" line="0"/>
        <source>Finding…</source>
        <translation>Buscando…</translation>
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
<context>
    <name>qw::TitleBlockCrop</name>
    <message>
        <source>Title block of page %1</source>
        <translation>Cajetín de la página %1</translation>
    </message>
</context>
<context>
    <name>qw::QuirewellApp</name>
    <message>
        <location filename="../QuirewellApp.cpp" line="0"/>
        <source>Couldn’t Show the Folder</source>
        <translation>No se pudo mostrar la carpeta</translation>
    </message>
    <message>
        <location filename="../QuirewellApp.cpp" line="0"/>
        <source>No file manager opened the folder. The sheets are in:
%1</source>
        <translation>Ningún gestor de archivos abrió la carpeta. Las hojas están en:
%1</translation>
    </message>
</context>
</TS>

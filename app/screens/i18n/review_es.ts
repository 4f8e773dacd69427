<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>qw::ExportDoneSheet</name>
    <message>
        <location filename="../ExportSheets.cpp" line="+108"/>
        <location line="+14"/>
        <source>Sheets saved</source>
        <translation>Hojas guardadas</translation>
    </message>
    <message numerus="yes">
        <location line="+11"/>
        <source>%n files in “%1”.</source>
        <translation>
            <numerusform>%n archivo en «%1».</numerusform>
            <numerusform>%n archivos en «%1».</numerusform>
        </translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The sheet index is in the same folder.</source>
        <translation>El índice de hojas está en la misma carpeta.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Check the names before you submit them anywhere: %1 copies what the title blocks say and doesn’t check plans against any rule.</source>
        <translation>Revisa los nombres antes de entregarlos en ningún sitio: %1 copia lo que dicen los cajetines y no comprueba los planos con ninguna norma.</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Done</source>
        <translation>Hecho</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Show in Folder</source>
        <translation>Mostrar en la carpeta</translation>
    </message>
</context>
<context>
    <name>qw::ExportProgressSheet</name>
    <message>
        <location line="-118"/>
        <source>Export Sheets</source>
        <translation>Exportar hojas</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Stop</source>
        <translation>Detener</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>%1 percent</source>
        <translation>%1 por ciento</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1%</source>
        <translation>%1 %</translation>
    </message>
</context>
<context>
    <name>FlagPresentation</name>
    <message>
        <location filename="../FlagPresentation.cpp" line="+19"/>
        <source>No sheet number found</source>
        <translation>No se encontró el número de hoja</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Same number as another sheet</source>
        <translation>Mismo número que otra hoja</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Number doesn’t follow the set’s pattern</source>
        <translation>El número no sigue el patrón del juego</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Low confidence</source>
        <translation>Confianza baja</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>No title found</source>
        <translation>No se encontró el título</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Title unsure</source>
        <translation>Título dudoso</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Bookmark differs or was used</source>
        <translation>El marcador difiere o se usó</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Title word unclear</source>
        <translation>Palabra del título poco clara</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Read with text recognition</source>
        <translation>Leído con reconocimiento de texto</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Title cleaned up</source>
        <translation>Título corregido</translation>
    </message>
    <message>
        <location line="+36"/>
        <source>Type the number, or leave the page out (a cover or blank page).</source>
        <translation>Escribe el número o deja fuera la página (una portada o una página en blanco).</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Two sheets can’t share a file name: fix one, or leave one out.</source>
        <translation>Dos hojas no pueden compartir nombre de archivo: corrige una o deja una fuera.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Most numbers in this set are written another way. Check this one against the page.</source>
        <translation>La mayoría de los números de este juego se escriben de otra forma. Compara este con la página.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Other text in the title block looked like a number too. Check it against the page.</source>
        <translation>Otro texto del cajetín también parecía un número. Compáralo con la página.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Type the title, or keep the number alone.</source>
        <translation>Escribe el título o deja solo el número.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The title isn’t under a title label, or it reads oddly. Check it against the page.</source>
        <translation>El título no está bajo una etiqueta de título o se lee de forma extraña. Compáralo con la página.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The PDF’s bookmark for this page says something else, or the title block couldn’t be read and the bookmark was used.</source>
        <translation>El marcador del PDF para esta página dice otra cosa, o no se pudo leer el cajetín y se usó el marcador.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>A word in the title could be one of two words. It was left as read: check it against the page.</source>
        <translation>Una palabra del título podría ser una de dos palabras. Se dejó como se leyó: compárala con la página.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The title block was read as a picture: a scan, or text the PDF doesn’t store as text. Text recognition can misread characters.</source>
        <translation>El cajetín se leyó como imagen: un escaneo, o texto que el PDF no guarda como texto. El reconocimiento de texto puede confundir caracteres.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Look-alike characters in the title were fixed to sheet-title words. The title’s wand button shows what was read.</source>
        <translation>Se corrigieron caracteres parecidos del título a palabras de títulos de hoja. El botón de la varita del título muestra lo que se leyó.</translation>
    </message>
    <message>
        <location line="+85"/>
        <source>%1%</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Needs a look</source>
        <translation>Hay que revisarla</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Looks right</source>
        <translation>Parece correcta</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Left out</source>
        <translation>Fuera</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 percent confidence</source>
        <translation>%1 por ciento de confianza</translation>
    </message>
</context>
<context>
    <name>qw::InspectorView</name>
    <message>
        <location filename="../InspectorView.cpp" line="+407"/>
        <source>Inspector</source>
        <translation>Inspector</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Sheet</source>
        <translation>Hoja</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Naming and Export</source>
        <translation>Nombres y exportación</translation>
    </message>
</context>
<context>
    <name>qw::NamingPanel</name>
    <message>
        <location filename="../NamingPanel.cpp" line="+127"/>
        <source>Number - Title</source>
        <translation>Número - Título</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Number only</source>
        <translation>Solo el número</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>NUMBER_TITLE (capitals, underscores, 64 max)</source>
        <translation>NÚMERO_TÍTULO (mayúsculas, guiones bajos, 64 máx.)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Number Title (no punctuation in numbers)</source>
        <translation>Número Título (sin puntuación en los números)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Count, number and title (keeps set order)</source>
        <translation>Orden, número y título (mantiene el orden del juego)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Number - Title, a folder per discipline</source>
        <translation>Número - Título, una carpeta por disciplina</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+122"/>
        <source>One PDF per discipline</source>
        <translation>Un PDF por disciplina</translation>
    </message>
    <message>
        <location line="-115"/>
        <source>Sheet number</source>
        <translation>Número de hoja</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Sheet title</source>
        <translation>Título de la hoja</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Discipline name</source>
        <translation>Nombre de la disciplina</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Discipline letter</source>
        <translation>Letra de la disciplina</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Page in the set</source>
        <translation>Página en el juego</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Count (001, 002…)</source>
        <translation>Orden (001, 002…)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set name</source>
        <translation>Nombre del juego</translation>
    </message>
    <message>
        <location line="+43"/>
        <source>File names</source>
        <translation>Nombres de archivo</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Preset</source>
        <translation>Preajuste</translation>
    </message>
    <message>
        <location line="+9"/>
        <location line="+1"/>
        <source>Pattern</source>
        <translation>Patrón</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Insert</source>
        <translation>Insertar</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Fields: {number} {title} {discipline} {code} {page} {seq} {set}</source>
        <translation>Campos: {number} {title} {discipline} {code} {page} {seq} {set}</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Title letters</source>
        <translation>Letras del título</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Spaces</source>
        <translation>Espacios</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Files</source>
        <translation>Archivos</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>As read</source>
        <translation>Como se leyó</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>CAPITALS</source>
        <translation>MAYÚSCULAS</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Title Case</source>
        <translation>Tipo Título</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Keep</source>
        <translation>Mantener</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Underscores</source>
        <translation>Guiones bajos</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Hyphens</source>
        <translation>Guiones</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>One PDF per sheet</source>
        <translation>Un PDF por hoja</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>One PDF per sheet, a folder per discipline</source>
        <translation>Un PDF por hoja, una carpeta por disciplina</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Keep - and . in sheet numbers</source>
        <translation>Mantener - y . en los números de hoja</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Preview</source>
        <translation>Vista previa</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Characters that break file names or upload forms are taken out, and two sheets never get the same name. The set’s PDF is never changed.</source>
        <translation>Se quitan los caracteres que rompen nombres de archivo o formularios de carga, y dos hojas nunca reciben el mismo nombre. El PDF del juego nunca se modifica.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Sheet index</source>
        <translation>Índice de hojas</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Spreadsheet (CSV)</source>
        <translation>Hoja de cálculo (CSV)</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Printable list (PDF)</source>
        <translation>Lista imprimible (PDF)</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Sheets go into a new folder inside the one you choose.</source>
        <translation>Las hojas van a una carpeta nueva dentro de la que elijas.</translation>
    </message>
    <message numerus="yes">
        <location line="+6"/>
        <location line="+25"/>
        <source>Export %n Sheets…</source>
        <translation>
            <numerusform>Exportar %n hoja…</numerusform>
            <numerusform>Exportar %n hojas…</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location filename="../NamingPanel.cpp" line="359"/>
        <source>Longest name: %n characters</source>
        <translation>
            <numerusform>Nombre más largo: %n carácter</numerusform>
            <numerusform>Nombre más largo: %n caracteres</numerusform>
        </translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Custom</source>
        <translation>Personalizado</translation>
    </message>
</context>
<context>
    <name>OCRCleanupButton</name>
    <message>
        <location filename="../OCRCleanupButton.cpp" line="+38"/>
        <source>OCR: %1 left as read (could be %2)</source>
        <translation>OCR: %1 se dejó como se leyó (podría ser %2)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source> or </source>
        <translation> o </translation>
    </message>
    <message>
        <location line="+12"/>
        <location line="+46"/>
        <source>OCR: read %1, fixed to %2</source>
        <translation>OCR: se leyó %1, corregido a %2</translation>
    </message>
    <message>
        <location line="-14"/>
        <source>Read by text recognition</source>
        <translation>Leído por reconocimiento de texto</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Use What Was Read</source>
        <translation>Usar lo que se leyó</translation>
    </message>
</context>
<context>
    <name>qw::ReviewHeader</name>
    <message>
        <location filename="../ReviewView.cpp" line="+59"/>
        <source>Show</source>
        <translation>Mostrar</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>All</source>
        <translation>Todas</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+50"/>
        <source>To Check (%1)</source>
        <translation>Por revisar (%1)</translation>
    </message>
    <message>
        <location line="-50"/>
        <source>Left Out</source>
        <translation>Fuera</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Next to Check</source>
        <translation>Siguiente por revisar</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Selects the next sheet that needs a look (Ctrl+J).</source>
        <translation>Selecciona la siguiente hoja que hay que revisar (Ctrl+J).</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Title Block…</source>
        <translation>Cajetín…</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Change the title-block box and read the set again.</source>
        <translation>Cambia el recuadro del cajetín y vuelve a leer el juego.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Export Sheets…</source>
        <translation>Exportar hojas…</translation>
    </message>
    <message numerus="yes">
        <location filename="../ReviewView.cpp" line="95"/>
        <source>%n pages</source>
        <translation>
            <numerusform>%n página</numerusform>
            <numerusform>%n páginas</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n sheets to export</source>
        <translation>
            <numerusform>%n hoja para exportar</numerusform>
            <numerusform>%n hojas para exportar</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 · %2 · %3</source>
        <extracomment>The counts line: "5 pages", "4 sheets to export", "1 to check".</extracomment>
        <translation>%1 · %2 · %3</translation>
    </message>
    <message numerus="yes">
        <source>%n to check</source>
        <translation>
            <numerusform>%n por revisar</numerusform>
            <numerusform>%n por revisar</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 · %2 · nothing flagged</source>
        <extracomment>The counts line when nothing needs a look: "5 pages", "4 sheets to export".</extracomment>
        <translation>%1 · %2 · nada marcado</translation>
    </message>
</context>
<context>
    <name>qw::ReviewTable</name>
    <message>
        <location filename="../ReviewTable.cpp" line="+132"/>
        <location line="+46"/>
        <source>None</source>
        <translation>Ninguno</translation>
    </message>
    <message>
        <location line="+270"/>
        <source>Nothing to check.</source>
        <translation>Nada que revisar.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>No sheets here.</source>
        <translation>No hay hojas aquí.</translation>
    </message>
</context>
<context>
    <name>qw::ReviewTableModel</name>
    <message>
        <location filename="../ReviewTableModel.cpp" line="+69"/>
        <source>Export page %1</source>
        <translation>Exportar la página %1</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Sheet number for page %1</source>
        <translation>Número de hoja de la página %1</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Sheet title for page %1</source>
        <translation>Título de hoja de la página %1</translation>
    </message>
    <message>
        <location line="+62"/>
        <source>Export</source>
        <translation>Exportar</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Page</source>
        <translation>Página</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Sheet</source>
        <translation>Hoja</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Number</source>
        <translation>Número</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Title</source>
        <translation>Título</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Check</source>
        <translation>Revisión</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>File Name</source>
        <translation>Nombre de archivo</translation>
    </message>
</context>
<context>
    <name>qw::SheetDetail</name>
    <message>
        <location filename="../InspectorView.cpp" line="-327"/>
        <source>Select a sheet to see its title block up close.</source>
        <translation>Selecciona una hoja para ver su cajetín de cerca.</translation>
    </message>
    <message>
        <location line="+25"/>
        <location line="+3"/>
        <source>Sheet number</source>
        <translation>Número de hoja</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+13"/>
        <source>None</source>
        <translation>Ninguno</translation>
    </message>
    <message>
        <location line="-4"/>
        <location line="+3"/>
        <source>Title</source>
        <translation>Título</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Export this sheet</source>
        <translation>Exportar esta hoja</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Saved as</source>
        <translation>Se guardará como</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>Export Them</source>
        <translation>Exportarlas</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Leave Them Out</source>
        <translation>Dejarlas fuera</translation>
    </message>
    <message>
        <location line="+6"/>
        <location line="+171"/>
        <source>Mark as Checked</source>
        <translation>Marcar como revisada</translation>
    </message>
    <message>
        <location line="-151"/>
        <source>Read from the PDF’s text. Confidence %1%.</source>
        <translation>Leído del texto del PDF. Confianza del %1 %.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Read with text recognition on this computer. Confidence %1%.</source>
        <translation>Leído con reconocimiento de texto en este ordenador. Confianza del %1 %.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Typed in.</source>
        <translation>Escrito a mano.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Nothing readable in the title-block box on this page.</source>
        <translation>No hay nada legible en el recuadro del cajetín de esta página.</translation>
    </message>
    <message numerus="yes">
        <location line="+15"/>
        <source>%n sheets selected</source>
        <translation>
            <numerusform>%n hoja seleccionada</numerusform>
            <numerusform>%n hojas seleccionadas</numerusform>
        </translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Page %1</source>
        <translation>Página %1</translation>
    </message>
    <message>
        <location line="+41"/>
        <source>Also in the title block:</source>
        <translation>También en el cajetín:</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Use %1 as the sheet number</source>
        <translation>Usar %1 como número de hoja</translation>
    </message>
    <message>
        <location line="+32"/>
        <source>Read cleanly from the title block.</source>
        <translation>Leído sin problemas del cajetín.</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Bookmark: %1</source>
        <translation>Marcador: %1</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Clears “low confidence” once you’ve compared it with the page (Ctrl+K).</source>
        <translation>Quita la «confianza baja» una vez comparada con la página (Ctrl+K).</translation>
    </message>
</context>
<context>
    <name>qw::Stepper</name>
    <message>
        <location filename="../NamingPanel.cpp" line="-276"/>
        <source>Decrement</source>
        <translation>Disminuir</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Increment</source>
        <translation>Aumentar</translation>
    </message>
</context>
</TS>

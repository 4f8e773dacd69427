<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>qw::AppModel</name>
    <message>
        <source>Splits a plan set into named sheets, on this computer. Check every name before you submit: %1 reads title blocks; it doesn’t check plans against any code or rule.</source>
        <translation>Divide un juego de planos en hojas con nombre, en este ordenador. Revisa cada nombre antes de entregar: %1 lee los cajetines; no comprueba los planos con ninguna norma ni reglamento.</translation>
    </message>
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Hazardous Materials</source>
        <translation>Materiales peligrosos</translation>
    </message>
    <message>
        <source>Survey</source>
        <translation>Topografía</translation>
    </message>
    <message>
        <source>Geotechnical</source>
        <translation>Geotecnia</translation>
    </message>
    <message>
        <source>Civil</source>
        <translation>Obra civil</translation>
    </message>
    <message>
        <source>Landscape</source>
        <translation>Paisajismo</translation>
    </message>
    <message>
        <source>Structural</source>
        <translation>Estructuras</translation>
    </message>
    <message>
        <source>Architectural</source>
        <translation>Arquitectura</translation>
    </message>
    <message>
        <source>Interiors</source>
        <translation>Interiores</translation>
    </message>
    <message>
        <source>Equipment</source>
        <translation>Equipamiento</translation>
    </message>
    <message>
        <source>Fire Protection</source>
        <translation>Protección contra incendios</translation>
    </message>
    <message>
        <source>Plumbing</source>
        <translation>Fontanería</translation>
    </message>
    <message>
        <source>Process</source>
        <translation>Procesos</translation>
    </message>
    <message>
        <source>Mechanical</source>
        <translation>Mecánica</translation>
    </message>
    <message>
        <source>Electrical</source>
        <translation>Electricidad</translation>
    </message>
    <message>
        <source>Distributed Energy</source>
        <translation>Energía distribuida</translation>
    </message>
    <message>
        <source>Telecommunications</source>
        <translation>Telecomunicaciones</translation>
    </message>
    <message>
        <source>Resource</source>
        <translation>Recursos</translation>
    </message>
    <message>
        <source>Other Disciplines</source>
        <translation>Otras disciplinas</translation>
    </message>
    <message>
        <source>Contractor</source>
        <translation>Contratista</translation>
    </message>
    <message>
        <source>Operations</source>
        <translation>Operaciones</translation>
    </message>
    <message>
        <source>Interior Design</source>
        <translation>Diseño interior</translation>
    </message>
    <message>
        <source>Fire Alarm</source>
        <translation>Alarma de incendios</translation>
    </message>
    <message>
        <source>Life Safety</source>
        <translation>Seguridad de personas</translation>
    </message>
    <message>
        <source>Unnumbered</source>
        <translation>Sin número</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Otros</translation>
    </message>
    <message>
        <source>Sheet Index</source>
        <translation>Índice de hojas</translation>
    </message>
    <message>
        <source>Sheet Number</source>
        <translation>Número de hoja</translation>
    </message>
    <message>
        <source>Sheet Title</source>
        <translation>Título de hoja</translation>
    </message>
    <message>
        <source>Discipline</source>
        <translation>Disciplina</translation>
    </message>
    <message>
        <source>Source Page</source>
        <translation>Página de origen</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Archivo</translation>
    </message>
    <message>
        <source>unfinished</source>
        <translation>sin terminar</translation>
    </message>
    <message numerus="yes">
        <source>%1 · %n sheets · %2</source>
        <translation>
            <numerusform>%1 · %n hoja · %2</numerusform>
            <numerusform>%1 · %n hojas · %2</numerusform>
        </translation>
    </message>
    <message>
        <source>Export Here</source>
        <translation>Exportar aquí</translation>
    </message>
    <message>
        <source>%1 makes a new folder here for the sheets. Nothing is overwritten.</source>
        <translation>%1 crea aquí una carpeta nueva para las hojas. No se sobrescribe nada.</translation>
    </message>
    <message>
        <source>%1 - Sheets</source>
        <translation>%1 - Hojas</translation>
    </message>
    <message>
        <source>Writing sheets…</source>
        <translation>Escribiendo hojas…</translation>
    </message>
    <message>
        <source>This PDF can’t be copied exactly: it’s damaged, or parts of it can be read two ways. %1 doesn’t save changed drawings, so you can read its sheets but not export them. Save it again from the program that made it and open that one.</source>
        <translation>Este PDF no se puede copiar con exactitud: está dañado o partes de él se pueden leer de dos maneras. %1 no guarda dibujos modificados, así que puedes leer sus hojas pero no exportarlas. Guárdalo de nuevo desde el programa que lo creó y abre ese.</translation>
    </message>
    <message>
        <source>This PDF can’t be copied exactly: the copy of page %1 didn’t match, so it wasn’t kept. %2 doesn’t save changed drawings.</source>
        <translation>Este PDF no se puede copiar con exactitud: la copia de la página %1 no coincidía, así que no se conservó. %2 no guarda dibujos modificados.</translation>
    </message>
    <message>
        <source>This PDF can’t be copied exactly: it’s protected (encrypted). %1 doesn’t save changed drawings, so you can read its sheets but not export them. Ask for an unprotected PDF, or save one from the program that made it.</source>
        <translation>Este PDF no se puede copiar con exactitud: está protegido (cifrado). %1 no guarda dibujos modificados, así que puedes leer sus hojas pero no exportarlas. Pide un PDF sin protección o guarda uno desde el programa que lo creó.</translation>
    </message>
    <message>
        <source>This PDF is too large to check that its sheets can be copied exactly. %1 doesn’t save drawings it hasn’t checked, so you can read its sheets but not export them.</source>
        <translation>Este PDF es demasiado grande para comprobar que sus hojas se pueden copiar con exactitud. %1 no guarda dibujos que no ha comprobado, así que puedes leer sus hojas pero no exportarlas.</translation>
    </message>
    <message>
        <source>There wasn’t enough memory free to check the copies of these sheets while %1 was doing other work. It isn’t the PDF’s size: try the export again when no pages are being read.</source>
        <translation>No quedaba memoria libre suficiente para comprobar las copias de estas hojas mientras %1 hacía otro trabajo. No es por el tamaño del PDF: vuelve a intentar la exportación cuando no se estén leyendo páginas.</translation>
    </message>
    <message>
        <source>This PDF can’t be copied exactly: the program that checks its copies stopped working. %1 doesn’t save drawings it hasn’t checked, so you can read its sheets but not export them.</source>
        <translation>Este PDF no se puede copiar con exactitud: el programa que comprueba sus copias dejó de funcionar. %1 no guarda dibujos que no ha comprobado, así que puedes leer sus hojas pero no exportarlas.</translation>
    </message>
    <message>
        <source>The plan set couldn’t be read. Check that its file is still there and readable, then open it again.</source>
        <translation>No se pudo leer el juego de planos. Comprueba que su archivo sigue ahí y se puede leer, y vuelve a abrirlo.</translation>
    </message>
    <message>
        <source>The sheets couldn’t be written there. Choose a folder you can save to and try again.</source>
        <translation>No se pudieron escribir las hojas ahí. Elige una carpeta en la que puedas guardar y vuelve a intentarlo.</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n files were saved, in “%2”. They are whole and checked; the rest and the index are missing.</source>
        <translation>
            <numerusform>Se guardó %1 de %n archivo, en «%2». Falta el índice.</numerusform>
            <numerusform>Se guardaron %1 de %n archivos, en «%2». Están completos y comprobados; faltan los demás y el índice.</numerusform>
        </translation>
    </message>
    <message>
        <source>Nothing was saved.</source>
        <translation>No se guardó nada.</translation>
    </message>
    <message>
        <source>Choose a plan set PDF. It is only read, never changed.</source>
        <translation>Elige un juego de planos en PDF. Solo se lee, nunca se modifica.</translation>
    </message>
    <message>
        <source>That isn’t a PDF. Drop a plan set saved as a PDF.</source>
        <translation>Eso no es un PDF. Suelta un juego de planos guardado como PDF.</translation>
    </message>
    <message>
        <source>Only files on this computer can be opened. Save the PDF first, then drop the saved file.</source>
        <translation>Solo se pueden abrir archivos de este ordenador. Guarda primero el PDF y suelta el archivo guardado.</translation>
    </message>
    <message>
        <source>Your corrections to sheet numbers and titles will be lost.</source>
        <translation>Se perderán tus correcciones de números y títulos de hoja.</translation>
    </message>
    <message>
        <source>Close the set with sheet edits not exported?</source>
        <translation>¿Cerrar el juego con cambios en las hojas sin exportar?</translation>
    </message>
    <message>
        <source>Close Set</source>
        <translation>Cerrar juego</translation>
    </message>
    <message>
        <source>Open another set with sheet edits not exported?</source>
        <translation>¿Abrir otro juego con cambios en las hojas sin exportar?</translation>
    </message>
    <message>
        <source>Open Anyway</source>
        <translation>Abrir de todos modos</translation>
    </message>
    <message>
        <source>Close the window with sheet edits not exported?</source>
        <translation>¿Cerrar la ventana con cambios en las hojas sin exportar?</translation>
    </message>
    <message>
        <source>Closing the window quits %1. Your corrections to sheet numbers and titles will be lost.</source>
        <translation>Al cerrar la ventana se sale de %1. Se perderán tus correcciones de números y títulos de hoja.</translation>
    </message>
    <message>
        <source>Close and Quit</source>
        <translation>Cerrar y salir</translation>
    </message>
    <message>
        <source>Quit with sheet edits not exported?</source>
        <translation>¿Salir con cambios en las hojas sin exportar?</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>Read the sheets again with sheet edits not exported?</source>
        <translation>¿Volver a leer el juego con cambios en las hojas sin exportar?</translation>
    </message>
    <message>
        <source>Read Again</source>
        <translation>Volver a leer</translation>
    </message>
    <message>
        <source>Opening the set…</source>
        <translation>Abriendo el juego…</translation>
    </message>
    <message>
        <source>Looking for the title block…</source>
        <translation>Buscando el cajetín…</translation>
    </message>
    <message>
        <source>This PDF is password-protected. Save a copy without the password from the program it came from, and open that one.</source>
        <translation>Este PDF está protegido con contraseña. Guarda una copia sin contraseña desde el programa del que procede y abre esa.</translation>
    </message>
    <message>
        <source>This PDF has no pages.</source>
        <translation>Este PDF no tiene páginas.</translation>
    </message>
    <message>
        <source>This PDF took longer than its time to open, so its sheets can’t be read.</source>
        <translation>Este PDF tardó más que el tiempo que tenía para abrirse, así que no se pueden leer sus hojas.</translation>
    </message>
    <message>
        <source>This PDF needed more memory to open than allowed, so its sheets can’t be read.</source>
        <translation>Este PDF necesitaba más memoria de la permitida para abrirse, así que no se pueden leer sus hojas.</translation>
    </message>
    <message>
        <source>This file couldn’t be read as a PDF.</source>
        <translation>Este archivo no se pudo leer como PDF.</translation>
    </message>
    <message>
        <source>Reading title blocks…</source>
        <translation>Leyendo cajetines…</translation>
    </message>
    <message>
        <source>No title block was found. Draw a box around it on the page.</source>
        <translation>No se encontró ningún cajetín. Dibuja un recuadro a su alrededor en la página.</translation>
    </message>
    <message>
        <source>This file isn’t there. It may have been moved, renamed or deleted.</source>
        <translation>Este archivo no está. Puede que se haya movido, cambiado de nombre o eliminado.</translation>
    </message>
    <message>
        <source>This isn’t a file that can be opened: it is a folder or a special item, not a PDF file.</source>
        <translation>Esto no es un archivo que se pueda abrir: es una carpeta o un elemento especial, no un archivo PDF.</translation>
    </message>
    <message>
        <source>You don’t have permission to read this file. Ask its owner for access, or open a copy you can read.</source>
        <translation>No tienes permiso para leer este archivo. Pide acceso a su propietario o abre una copia que puedas leer.</translation>
    </message>
    <message>
        <source>This file couldn’t be read: %1.</source>
        <extracomment>%1 is the system's own description of the error.</extracomment>
        <translation>No se pudo leer este archivo: %1.</translation>
    </message>
    <message>
        <source>Close the window while the sheets are being exported?</source>
        <translation>¿Cerrar la ventana mientras se exportan las hojas?</translation>
    </message>
    <message>
        <source>Quit while the sheets are being exported?</source>
        <translation>¿Salir mientras se exportan las hojas?</translation>
    </message>
    <message>
        <source>The export stops. The files saved so far are kept whole and checked, in a folder marked unfinished; the rest and the index are not written.</source>
        <translation>La exportación se detiene. Los archivos guardados hasta ahora se conservan completos y comprobados, en una carpeta marcada como sin terminar; el resto y el índice no se escriben.</translation>
    </message>
    <message>
        <source>Stop and Close</source>
        <translation>Detener y cerrar</translation>
    </message>
    <message>
        <source>Stop and Quit</source>
        <translation>Detener y salir</translation>
    </message>
    <message>
        <source>The plan set changed on disk since it was read. Open it again to read the new version.</source>
        <translation>El juego de planos cambió en el disco después de leerlo. Vuelve a abrirlo para leer la versión nueva.</translation>
    </message>
    <message>
        <source>The disk is full. Make room on it, or choose a folder on another disk, and try again.</source>
        <translation>El disco está lleno. Libera espacio o elige una carpeta en otro disco, y vuelve a intentarlo.</translation>
    </message>
    <message>
        <source>Sample Plan Set</source>
        <translation>Juego de planos de ejemplo</translation>
    </message>
    <message>
        <source>The sample set couldn’t be written. Check that there is free space on this computer and try again.</source>
        <translation>No se pudo escribir el juego de ejemplo. Comprueba que hay espacio libre en este ordenador y vuelve a intentarlo.</translation>
    </message>
</context>
<context>
    <name>FlagPresentation</name>
    <message>
        <source>No sheet number found</source>
        <translation>No se encontró el número de hoja</translation>
    </message>
    <message>
        <source>Same number as another sheet</source>
        <translation>Mismo número que otra hoja</translation>
    </message>
    <message>
        <source>Number doesn’t follow the set’s pattern</source>
        <translation>El número no sigue el patrón del juego</translation>
    </message>
    <message>
        <source>Low confidence</source>
        <translation>Confianza baja</translation>
    </message>
    <message>
        <source>No title found</source>
        <translation>No se encontró el título</translation>
    </message>
    <message>
        <source>Title unsure</source>
        <translation>Título dudoso</translation>
    </message>
    <message>
        <source>Bookmark differs or was used</source>
        <translation>El marcador difiere o se usó</translation>
    </message>
    <message>
        <source>Title word unclear</source>
        <translation>Palabra del título poco clara</translation>
    </message>
    <message>
        <source>Read with text recognition</source>
        <translation>Leído con reconocimiento de texto</translation>
    </message>
    <message>
        <source>Title cleaned up</source>
        <translation>Título corregido</translation>
    </message>
    <message>
        <source>Type the number, or leave the page out (a cover or blank page).</source>
        <translation>Escribe el número o deja fuera la página (una portada o una página en blanco).</translation>
    </message>
    <message>
        <source>Two sheets can’t share a file name: fix one, or leave one out.</source>
        <translation>Dos hojas no pueden compartir nombre de archivo: corrige una o deja una fuera.</translation>
    </message>
    <message>
        <source>Most numbers in this set are written another way. Check this one against the page.</source>
        <translation>La mayoría de los números de este juego se escriben de otra forma. Compara este con la página.</translation>
    </message>
    <message>
        <source>Other text in the title block looked like a number too. Check it against the page.</source>
        <translation>Otro texto del cajetín también parecía un número. Compáralo con la página.</translation>
    </message>
    <message>
        <source>Type the title, or keep the number alone.</source>
        <translation>Escribe el título o deja solo el número.</translation>
    </message>
    <message>
        <source>The title isn’t under a title label, or it reads oddly. Check it against the page.</source>
        <translation>El título no está bajo una etiqueta de título o se lee de forma extraña. Compáralo con la página.</translation>
    </message>
    <message>
        <source>The PDF’s bookmark for this page says something else, or the title block couldn’t be read and the bookmark was used.</source>
        <translation>El marcador del PDF para esta página dice otra cosa, o no se pudo leer el cajetín y se usó el marcador.</translation>
    </message>
    <message>
        <source>A word in the title could be one of two words. It was left as read: check it against the page.</source>
        <translation>Una palabra del título podría ser una de dos palabras. Se dejó como se leyó: compárala con la página.</translation>
    </message>
    <message>
        <source>The title block was read as a picture: a scan, or text the PDF doesn’t store as text. Text recognition can misread characters.</source>
        <translation>El cajetín se leyó como imagen: un escaneo, o texto que el PDF no guarda como texto. El reconocimiento de texto puede confundir caracteres.</translation>
    </message>
    <message>
        <source>Look-alike characters in the title were fixed to sheet-title words. The title’s wand button shows what was read.</source>
        <translation>Se corrigieron caracteres parecidos del título a palabras de títulos de hoja. El botón de la varita del título muestra lo que se leyó.</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>Needs a look</source>
        <translation>Hay que revisarla</translation>
    </message>
    <message>
        <source>Looks right</source>
        <translation>Parece correcta</translation>
    </message>
    <message>
        <source>Left out</source>
        <translation>Fuera</translation>
    </message>
    <message>
        <source>%1 percent confidence</source>
        <translation>%1 por ciento de confianza</translation>
    </message>
    <message>
        <source>the PDF reader would never finish this page</source>
        <translation>el lector de PDF nunca terminaría esta página</translation>
    </message>
    <message>
        <source>the file is damaged, and it holds forms or images that couldn’t be checked first</source>
        <translation>el archivo está dañado y contiene formularios o imágenes que no se pudieron comprobar antes</translation>
    </message>
    <message>
        <source>the page took longer than its time to read</source>
        <translation>la página tardó más que el tiempo que tenía para leerse</translation>
    </message>
    <message>
        <source>the page needed more memory than a page may use</source>
        <translation>la página necesitaba más memoria de la que puede usar una página</translation>
    </message>
    <message>
        <source>the PDF reader stopped working on this page</source>
        <translation>el lector de PDF dejó de funcionar en esta página</translation>
    </message>
    <message>
        <source>the file’s check for forms and images took longer than its time</source>
        <translation>la comprobación del archivo en busca de formularios e imágenes tardó más que el tiempo que tenía</translation>
    </message>
    <message>
        <source>the file’s check for forms and images needed more memory than allowed</source>
        <translation>la comprobación del archivo en busca de formularios e imágenes necesitaba más memoria de la permitida</translation>
    </message>
    <message>
        <source>the file’s check for forms and images stopped working</source>
        <translation>la comprobación del archivo en busca de formularios e imágenes dejó de funcionar</translation>
    </message>
    <message>
        <source>the text recognition stopped working</source>
        <translation>el reconocimiento de texto dejó de funcionar</translation>
    </message>
    <message>
        <source>the PDF reader couldn’t make this page</source>
        <translation>el lector de PDF no pudo componer esta página</translation>
    </message>
    <message>
        <source>there was no room on the disk for the copy its forms and images are checked in</source>
        <translation>no había espacio en el disco para la copia en la que se comprueban sus formularios e imágenes</translation>
    </message>
    <message>
        <source>the copy its forms and images are checked in wasn’t allowed to be written</source>
        <translation>no se permitió escribir la copia en la que se comprueban sus formularios e imágenes</translation>
    </message>
    <message>
        <source>the copy its forms and images are checked in couldn’t be written</source>
        <translation>no se pudo escribir la copia en la que se comprueban sus formularios e imágenes</translation>
    </message>
    <message>
        <source>the page has more comments and other annotations than can be told from its text</source>
        <translation>la página tiene más comentarios y otras anotaciones de los que se pueden distinguir de su texto</translation>
    </message>
    <message>
        <source>the file’s comments and stamps up to this page are more than can be told from its text</source>
        <translation>los comentarios y sellos del archivo hasta esta página son más de los que se pueden distinguir de su texto</translation>
    </message>
    <message>
        <source>the file has more pages than its comments and stamps are looked at for</source>
        <translation>el archivo tiene más páginas de aquellas en las que se examinan sus comentarios y sellos</translation>
    </message>
    <message>
        <source>the plan set changed on disk since it was read</source>
        <translation>el juego de planos cambió en el disco después de leerlo</translation>
    </message>
    <message>
        <source>This page could not be read: %1.</source>
        <extracomment>Said on a page whose text could not be read at all, with the reason.</extracomment>
        <translation>No se pudo leer esta página: %1.</translation>
    </message>
    <message>
        <source>The sheet number could not be checked with text recognition: %1.</source>
        <extracomment>Said on a page whose number was read from its text but not checked, with the reason.</extracomment>
        <translation>No se pudo comprobar el número de hoja con el reconocimiento de texto: %1.</translation>
    </message>
    <message>
        <source>The title could not be checked with text recognition: %1.</source>
        <extracomment>Said on a page whose title was read from its text but not checked, with the reason.</extracomment>
        <translation>No se pudo comprobar el título con el reconocimiento de texto: %1.</translation>
    </message>
    <message>
        <source>The sheet number could not be checked by a second reading: %1.</source>
        <extracomment>Said on a page whose number was read but not checked by reading it again, with the reason.</extracomment>
        <translation>No se pudo comprobar el número de hoja con una segunda lectura: %1.</translation>
    </message>
    <message>
        <source>This page could not be drawn.</source>
        <extracomment>Shown where a page&apos;s picture would be when the file could not be opened to draw it.</extracomment>
        <translation>No se pudo dibujar esta página.</translation>
    </message>
    <message>
        <source>This page could not be drawn: %1.</source>
        <extracomment>Shown where a page&apos;s picture would be, with the reason it could not be drawn.</extracomment>
        <translation>No se pudo dibujar esta página: %1.</translation>
    </message>
    <message>
        <source>This page could not be drawn: the plan set changed on disk since it was read.</source>
        <extracomment>Shown where a page&apos;s picture would be when the set&apos;s file was replaced after it was read.</extracomment>
        <translation>No se pudo dibujar esta página: el juego de planos cambió en el disco después de leerlo.</translation>
    </message>
    <message>
        <source>Read without its annotations</source>
        <translation>Leído sin sus anotaciones</translation>
    </message>
    <message>
        <source>Where the file’s comments, stamps and other annotations put text couldn’t be found, so their text may have been read as the sheet’s. Check the number and title against the page.</source>
        <translation>No se pudo saber dónde ponen texto los comentarios, sellos y otras anotaciones del archivo, así que su texto puede haberse leído como el de la hoja. Compara el número y el título con la página.</translation>
    </message>
    <message>
        <source>the file couldn’t be read to find them</source>
        <translation>el archivo no se pudo leer para encontrarlas</translation>
    </message>
    <message>
        <source>the file is too large to look for them in</source>
        <translation>el archivo es demasiado grande para buscarlas en él</translation>
    </message>
    <message>
        <source>looking for them took longer than its time</source>
        <translation>buscarlas llevó más tiempo del que tenía</translation>
    </message>
    <message>
        <source>looking for them needed more memory than allowed</source>
        <translation>buscarlas necesitó más memoria de la permitida</translation>
    </message>
    <message>
        <source>the program looking for them stopped working</source>
        <translation>el programa que las buscaba dejó de funcionar</translation>
    </message>
    <message>
        <source>the file’s pages were counted differently when looking for them</source>
        <translation>las páginas del archivo se contaron de otra forma al buscarlas</translation>
    </message>
    <message>
        <source>This page was read without its comments, stamps and other annotations told apart from its own text: %1.</source>
        <translation>Esta página se leyó sin distinguir sus comentarios, sellos y otras anotaciones de su propio texto: %1.</translation>
    </message>
</context>
<context>
    <name>OCRCleanupButton</name>
    <message>
        <source>OCR: %1 left as read (could be %2)</source>
        <translation>OCR: %1 se dejó como se leyó (podría ser %2)</translation>
    </message>
    <message>
        <source> or </source>
        <translation> o </translation>
    </message>
    <message>
        <source>OCR: read %1, fixed to %2</source>
        <translation>OCR: se leyó %1, corregido a %2</translation>
    </message>
    <message>
        <source>Read by text recognition</source>
        <translation>Leído por reconocimiento de texto</translation>
    </message>
    <message>
        <source>Use What Was Read</source>
        <translation>Usar lo que se leyó</translation>
    </message>
</context>
<context>
    <name>qw::StandardUpdateDriver</name>
    <message>
        <source>%1 was updated.</source>
        <translation>%1 se ha actualizado.</translation>
    </message>
    <message>
        <source>A new version of %1 is available: %2.</source>
        <translation>Hay una nueva versión de %1 disponible: %2.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Check Automatically</source>
        <translation>Buscar automáticamente</translation>
    </message>
    <message>
        <source>Check for updates automatically?</source>
        <translation>¿Buscar actualizaciones automáticamente?</translation>
    </message>
    <message>
        <source>Checking for updates…</source>
        <translation>Buscando actualizaciones…</translation>
    </message>
    <message>
        <source>Don’t Check</source>
        <translation>No buscar</translation>
    </message>
    <message>
        <source>Downloading update…</source>
        <translation>Descargando la actualización…</translation>
    </message>
    <message>
        <source>Install Update</source>
        <translation>Instalar actualización</translation>
    </message>
    <message>
        <source>Install and Relaunch</source>
        <translation>Instalar y reiniciar</translation>
    </message>
    <message>
        <source>Installing update…</source>
        <translation>Instalando la actualización…</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Más tarde</translation>
    </message>
    <message>
        <source>Learn More…</source>
        <translation>Más información…</translation>
    </message>
    <message>
        <source>Preparing update…</source>
        <translation>Preparando la actualización…</translation>
    </message>
    <message>
        <source>Remind Me Later</source>
        <translation>Recordármelo más tarde</translation>
    </message>
    <message>
        <source>Should %1 check for updates on its own about once a day?</source>
        <translation>¿Quieres que %1 busque actualizaciones por su cuenta más o menos una vez al día?</translation>
    </message>
    <message>
        <source>Skip This Version</source>
        <translation>Omitir esta versión</translation>
    </message>
    <message>
        <source>Software Update</source>
        <translation>Actualización de software</translation>
    </message>
    <message>
        <source>The update is ready to install.</source>
        <translation>La actualización está lista para instalarse.</translation>
    </message>
    <message>
        <source>Update Error</source>
        <translation>Error de actualización</translation>
    </message>
    <message>
        <source>You have version %1.</source>
        <translation>Tienes la versión %1.</translation>
    </message>
    <message>
        <source>You’re up to date</source>
        <translation>Estás al día</translation>
    </message>
    <message>
        <source>The rest of these notes is on the release page.</source>
        <translation>El resto de estas notas está en la página de la versión.</translation>
    </message>
</context>
<context>
    <name>qw::Updater</name>
    <message>
        <source>No update feed address is configured.</source>
        <translation>No hay ninguna dirección del canal de actualizaciones configurada.</translation>
    </message>
    <message>
        <source>The update feed address is refused because it isn’t an https address.</source>
        <translation>La dirección del canal de actualizaciones se rechaza porque no es una dirección https.</translation>
    </message>
    <message>
        <source>The update feed couldn’t be reached.</source>
        <translation>No se pudo acceder al canal de actualizaciones.</translation>
    </message>
    <message>
        <source>The update feed couldn’t be read (status %1).</source>
        <translation>No se pudo leer el canal de actualizaciones (estado %1).</translation>
    </message>
    <message>
        <source>The update information couldn’t be read.</source>
        <translation>No se pudo leer la información de actualización.</translation>
    </message>
    <message>
        <source>The update feed is too large to be read.</source>
        <translation>El canal de actualizaciones es demasiado grande para leerlo.</translation>
    </message>
    <message>
        <source>The update feed redirects in a loop.</source>
        <translation>El canal de actualizaciones redirige en bucle.</translation>
    </message>
    <message>
        <source>The update feed redirects to another site, which is refused.</source>
        <translation>El canal de actualizaciones redirige a otro sitio, lo que se rechaza.</translation>
    </message>
    <message>
        <source>The update feed redirects too many times.</source>
        <translation>El canal de actualizaciones redirige demasiadas veces.</translation>
    </message>
    <message>
        <source>Version %1 is the newest version available.</source>
        <translation>La versión %1 es la más reciente disponible.</translation>
    </message>
</context>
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
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Editar</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>Ajustes…</translation>
    </message>
    <message>
        <source>More Apps…</source>
        <translation>Más aplicaciones…</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>Buscar actualizaciones…</translation>
    </message>
    <message>
        <source>Couldn’t Open the Link</source>
        <translation>No se pudo abrir el enlace</translation>
    </message>
    <message>
        <source>No web browser opened it. The address is:
%1</source>
        <translation>Ningún navegador web lo abrió. La dirección es:
%1</translation>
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
    <message>
        <source>Try a Sample Set</source>
        <translation>Probar un juego de ejemplo</translation>
    </message>
</context>
<context>
    <name>qw::ExportDoneSheet</name>
    <message>
        <source>Sheets saved</source>
        <translation>Hojas guardadas</translation>
    </message>
    <message numerus="yes">
        <source>%n files in “%1”.</source>
        <translation>
            <numerusform>%n archivo en «%1».</numerusform>
            <numerusform>%n archivos en «%1».</numerusform>
        </translation>
    </message>
    <message>
        <source>The sheet index is in the same folder.</source>
        <translation>El índice de hojas está en la misma carpeta.</translation>
    </message>
    <message>
        <source>Check the names before you submit them anywhere: %1 copies what the title blocks say and doesn’t check plans against any rule.</source>
        <translation>Revisa los nombres antes de entregarlos en ningún sitio: %1 copia lo que dicen los cajetines y no comprueba los planos con ninguna norma.</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Hecho</translation>
    </message>
    <message>
        <source>Show in Folder</source>
        <translation>Mostrar en la carpeta</translation>
    </message>
</context>
<context>
    <name>qw::ExportProgressSheet</name>
    <message>
        <source>Export Sheets</source>
        <translation>Exportar hojas</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Detener</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1 %</translation>
    </message>
</context>
<context>
    <name>qw::InspectorView</name>
    <message>
        <source>Inspector</source>
        <translation>Inspector</translation>
    </message>
    <message>
        <source>Sheet</source>
        <translation>Hoja</translation>
    </message>
    <message>
        <source>Naming and Export</source>
        <translation>Nombres y exportación</translation>
    </message>
</context>
<context>
    <name>qw::KinfolioView</name>
    <message>
        <source>More Apps</source>
        <translation>Más aplicaciones</translation>
    </message>
</context>
<context>
    <name>qw::NamingPanel</name>
    <message>
        <source>Number - Title</source>
        <translation>Número - Título</translation>
    </message>
    <message>
        <source>Number only</source>
        <translation>Solo el número</translation>
    </message>
    <message>
        <source>NUMBER_TITLE (capitals, underscores, 64 max)</source>
        <translation>NÚMERO_TÍTULO (mayúsculas, guiones bajos, 64 máx.)</translation>
    </message>
    <message>
        <source>Number Title (no punctuation in numbers)</source>
        <translation>Número Título (sin puntuación en los números)</translation>
    </message>
    <message>
        <source>Count, number and title (keeps set order)</source>
        <translation>Orden, número y título (mantiene el orden del juego)</translation>
    </message>
    <message>
        <source>Number - Title, a folder per discipline</source>
        <translation>Número - Título, una carpeta por disciplina</translation>
    </message>
    <message>
        <source>One PDF per discipline</source>
        <translation>Un PDF por disciplina</translation>
    </message>
    <message>
        <source>Sheet number</source>
        <translation>Número de hoja</translation>
    </message>
    <message>
        <source>Sheet title</source>
        <translation>Título de la hoja</translation>
    </message>
    <message>
        <source>Discipline name</source>
        <translation>Nombre de la disciplina</translation>
    </message>
    <message>
        <source>Discipline letter</source>
        <translation>Letra de la disciplina</translation>
    </message>
    <message>
        <source>Page in the set</source>
        <translation>Página en el juego</translation>
    </message>
    <message>
        <source>Count (001, 002…)</source>
        <translation>Orden (001, 002…)</translation>
    </message>
    <message>
        <source>Set name</source>
        <translation>Nombre del juego</translation>
    </message>
    <message>
        <source>File names</source>
        <translation>Nombres de archivo</translation>
    </message>
    <message>
        <source>Preset</source>
        <translation>Preajuste</translation>
    </message>
    <message>
        <source>Pattern</source>
        <translation>Patrón</translation>
    </message>
    <message>
        <source>Insert</source>
        <translation>Insertar</translation>
    </message>
    <message>
        <source>Fields: {number} {title} {discipline} {code} {page} {seq} {set}</source>
        <translation>Campos: {number} {title} {discipline} {code} {page} {seq} {set}</translation>
    </message>
    <message>
        <source>Title letters</source>
        <translation>Letras del título</translation>
    </message>
    <message>
        <source>Spaces</source>
        <translation>Espacios</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Archivos</translation>
    </message>
    <message>
        <source>As read</source>
        <translation>Como se leyó</translation>
    </message>
    <message>
        <source>CAPITALS</source>
        <translation>MAYÚSCULAS</translation>
    </message>
    <message>
        <source>Title Case</source>
        <translation>Tipo Título</translation>
    </message>
    <message>
        <source>Keep</source>
        <translation>Mantener</translation>
    </message>
    <message>
        <source>Underscores</source>
        <translation>Guiones bajos</translation>
    </message>
    <message>
        <source>Hyphens</source>
        <translation>Guiones</translation>
    </message>
    <message>
        <source>One PDF per sheet</source>
        <translation>Un PDF por hoja</translation>
    </message>
    <message>
        <source>One PDF per sheet, a folder per discipline</source>
        <translation>Un PDF por hoja, una carpeta por disciplina</translation>
    </message>
    <message>
        <source>Keep - and . in sheet numbers</source>
        <translation>Mantener - y . en los números de hoja</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vista previa</translation>
    </message>
    <message>
        <source>Characters that break file names or upload forms are taken out, and two sheets never get the same name. The set’s PDF is never changed.</source>
        <translation>Se quitan los caracteres que rompen nombres de archivo o formularios de carga, y dos hojas nunca reciben el mismo nombre. El PDF del juego nunca se modifica.</translation>
    </message>
    <message>
        <source>Sheet index</source>
        <translation>Índice de hojas</translation>
    </message>
    <message>
        <source>Spreadsheet (CSV)</source>
        <translation>Hoja de cálculo (CSV)</translation>
    </message>
    <message>
        <source>Printable list (PDF)</source>
        <translation>Lista imprimible (PDF)</translation>
    </message>
    <message>
        <source>Sheets go into a new folder inside the one you choose.</source>
        <translation>Las hojas van a una carpeta nueva dentro de la que elijas.</translation>
    </message>
    <message numerus="yes">
        <source>Export %n Sheets…</source>
        <translation>
            <numerusform>Exportar %n hoja…</numerusform>
            <numerusform>Exportar %n hojas…</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Longest name: %n characters</source>
        <translation>
            <numerusform>Nombre más largo: %n carácter</numerusform>
            <numerusform>Nombre más largo: %n caracteres</numerusform>
        </translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Personalizado</translation>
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
    <name>qw::PrivacyTab</name>
    <message>
        <source>Your plan sets stay on this computer. %1 reads the PDF you open or drop, reads its text (or recognizes it, on this computer), and writes only into the folder you choose. It never changes or moves the original. Nothing is collected.</source>
        <translation>Tus juegos de planos se quedan en este ordenador. %1 lee el PDF que abres o sueltas, lee su texto (o lo reconoce, en este ordenador) y solo escribe en la carpeta que eliges. Nunca cambia ni mueve el original. No se recopila nada.</translation>
    </message>
    <message>
        <source>A sheet you export holds only what its page needs. Two things of other sheets can still be in it: fonts sheets share travel whole, with the list of characters in them, and a bookmark’s group keeps its name. To hide text for good, redact it before you export.</source>
        <translation>Una hoja que exportas contiene solo lo que su página necesita. Aun así puede llevar dos cosas de otras hojas: las fuentes que comparten las hojas viajan enteras, con la lista de sus caracteres, y el grupo de un marcador conserva su nombre. Para ocultar texto de forma definitiva, censúralo antes de exportar.</translation>
    </message>
    <message>
        <source>%1 goes online only to look for updates on the maker’s web site and, when you open the list of the maker’s other apps, to download that list from the same site, at most once a day. It is the same file for everyone.</source>
        <translation>%1 solo se conecta a internet para buscar actualizaciones en el sitio web del fabricante y, cuando abres la lista de las otras aplicaciones del fabricante, para descargar esa lista del mismo sitio, como mucho una vez al día. Es el mismo archivo para todos.</translation>
    </message>
</context>
<context>
    <name>qw::PercentBar</name>
    <message>
        <source>Progress</source>
        <translation>Progreso</translation>
    </message>
    <message>
        <source>%1 percent</source>
        <translation>%1 por ciento</translation>
    </message>
</context>
<context>
    <name>qw::ProgressPane</name>
    <message>
        <source>Stop</source>
        <translation>Detener</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1 %</translation>
    </message>
</context>
<context>
    <name>qw::QuirewellApp</name>
    <message>
        <source>Couldn’t Show the Folder</source>
        <translation>No se pudo mostrar la carpeta</translation>
    </message>
    <message>
        <source>No file manager opened the folder. The sheets are in:
%1</source>
        <translation>Ningún gestor de archivos abrió la carpeta. Las hojas están en:
%1</translation>
    </message>
</context>
<context>
    <name>qw::ReadingTab</name>
    <message>
        <source>Read scanned pages with text recognition</source>
        <translation>Leer páginas escaneadas con reconocimiento de texto</translation>
    </message>
    <message>
        <source>Pages with their own text are always read directly. Text recognition runs on this computer.</source>
        <translation>Las páginas con texto propio siempre se leen directamente. El reconocimiento de texto se ejecuta en este ordenador.</translation>
    </message>
    <message>
        <source>Clean up recognized titles (test)</source>
        <translation>Limpiar los títulos reconocidos (prueba)</translation>
    </message>
    <message>
        <source>Fixes look-alike characters in sheet titles (0 and O, 1 and l, rn and m, 5 and S, 8 and B) only when the result is a common sheet-title word, and shows every change in the review table. Sheet numbers are never changed. Off until it has been measured on real scans.</source>
        <translation>Corrige caracteres parecidos en los títulos de las hojas (0 y O, 1 y l, rn y m, 5 y S, 8 y B) solo cuando el resultado es una palabra habitual en títulos de hoja, y muestra cada cambio en la tabla de revisión. Los números de hoja nunca se cambian. Desactivado hasta que se haya medido con escaneos reales.</translation>
    </message>
    <message>
        <source>Saved title-block boxes</source>
        <translation>Recuadros de cajetín guardados</translation>
    </message>
    <message>
        <source>Forget All…</source>
        <translation>Olvidar todos…</translation>
    </message>
    <message>
        <source>%1 keeps the box you used for each set, by its file name without dates and revision marks, so the next issue starts with it.</source>
        <translation>%1 guarda el recuadro que usaste en cada juego, por su nombre de archivo sin fechas ni marcas de revisión, para que la siguiente emisión empiece con él.</translation>
    </message>
    <message>
        <source>Forget every saved title-block box?</source>
        <translation>¿Olvidar todos los recuadros de cajetín guardados?</translation>
    </message>
    <message>
        <source>Forget All</source>
        <translation>Olvidar todos</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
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
    <message>
        <source>None of the pages searched for the title block could be read (page %1: %2). Drag a box around the sheet number and title on this page.</source>
        <translation>No se pudo leer ninguna de las páginas en las que se busca el cajetín (página %1: %2). Arrastra un recuadro alrededor del número y el título de la hoja en esta página.</translation>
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
        <source>Finding…</source>
        <translation>Buscando…</translation>
    </message>
</context>
<context>
    <name>qw::ReviewHeader</name>
    <message>
        <source>Show</source>
        <translation>Mostrar</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Todas</translation>
    </message>
    <message>
        <source>To Check (%1)</source>
        <translation>Por revisar (%1)</translation>
    </message>
    <message>
        <source>Left Out</source>
        <translation>Fuera</translation>
    </message>
    <message>
        <source>Next to Check</source>
        <translation>Siguiente por revisar</translation>
    </message>
    <message>
        <source>Selects the next sheet that needs a look (Ctrl+J).</source>
        <translation>Selecciona la siguiente hoja que hay que revisar (Ctrl+J).</translation>
    </message>
    <message>
        <source>Title Block…</source>
        <translation>Cajetín…</translation>
    </message>
    <message>
        <source>Change the title-block box and read the set again.</source>
        <translation>Cambia el recuadro del cajetín y vuelve a leer el juego.</translation>
    </message>
    <message>
        <source>Export Sheets…</source>
        <translation>Exportar hojas…</translation>
    </message>
    <message numerus="yes">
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
        <extracomment>The counts line: &quot;5 pages&quot;, &quot;4 sheets to export&quot;, &quot;1 to check&quot;.</extracomment>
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
        <extracomment>The counts line when nothing needs a look: &quot;5 pages&quot;, &quot;4 sheets to export&quot;.</extracomment>
        <translation>%1 · %2 · nada marcado</translation>
    </message>
    <message numerus="yes">
        <source>%n pages could not be read</source>
        <extracomment>Added to the counts line when pages could not be read: &quot;2 pages could not be read&quot;.</extracomment>
        <translation>
            <numerusform>%n página no se pudo leer</numerusform>
            <numerusform>%n páginas no se pudieron leer</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>qw::ReviewTable</name>
    <message>
        <source>None</source>
        <translation>Ninguno</translation>
    </message>
    <message>
        <source>Nothing to check.</source>
        <translation>Nada que revisar.</translation>
    </message>
    <message>
        <source>No sheets here.</source>
        <translation>No hay hojas aquí.</translation>
    </message>
</context>
<context>
    <name>qw::ReviewTableModel</name>
    <message>
        <source>Page %1</source>
        <translation>Página %1</translation>
    </message>
    <message>
        <source>Export page %1</source>
        <translation>Exportar la página %1</translation>
    </message>
    <message>
        <source>Sheet number for page %1</source>
        <translation>Número de hoja de la página %1</translation>
    </message>
    <message>
        <source>Sheet title for page %1</source>
        <translation>Título de hoja de la página %1</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportar</translation>
    </message>
    <message>
        <source>Page</source>
        <translation>Página</translation>
    </message>
    <message>
        <source>Sheet</source>
        <translation>Hoja</translation>
    </message>
    <message>
        <source>Number</source>
        <translation>Número</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Título</translation>
    </message>
    <message>
        <source>Check</source>
        <translation>Revisión</translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>Nombre de archivo</translation>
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
    <name>qw::SettingsView</name>
    <message>
        <source>Settings</source>
        <translation>Ajustes</translation>
    </message>
    <message>
        <source>Reading</source>
        <translation>Lectura</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>Privacidad</translation>
    </message>
    <message>
        <source>More Apps</source>
        <translation>Más aplicaciones</translation>
    </message>
</context>
<context>
    <name>qw::SheetDetail</name>
    <message>
        <source>Select a sheet to see its title block up close.</source>
        <translation>Selecciona una hoja para ver su cajetín de cerca.</translation>
    </message>
    <message>
        <source>Sheet number</source>
        <translation>Número de hoja</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Ninguno</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Título</translation>
    </message>
    <message>
        <source>Export this sheet</source>
        <translation>Exportar esta hoja</translation>
    </message>
    <message>
        <source>Saved as</source>
        <translation>Se guardará como</translation>
    </message>
    <message>
        <source>Export Them</source>
        <translation>Exportarlas</translation>
    </message>
    <message>
        <source>Leave Them Out</source>
        <translation>Dejarlas fuera</translation>
    </message>
    <message>
        <source>Mark as Checked</source>
        <translation>Marcar como revisada</translation>
    </message>
    <message>
        <source>Read from the PDF’s text. Confidence %1%.</source>
        <translation>Leído del texto del PDF. Confianza del %1 %.</translation>
    </message>
    <message>
        <source>Read with text recognition on this computer. Confidence %1%.</source>
        <translation>Leído con reconocimiento de texto en este ordenador. Confianza del %1 %.</translation>
    </message>
    <message>
        <source>Typed in.</source>
        <translation>Escrito a mano.</translation>
    </message>
    <message>
        <source>Sheet number and title entered by you.</source>
        <translation>Número de hoja y título introducidos por ti.</translation>
    </message>
    <message>
        <source>Sheet number entered by you.</source>
        <translation>Número de hoja introducido por ti.</translation>
    </message>
    <message>
        <source>Title entered by you.</source>
        <translation>Título introducido por ti.</translation>
    </message>
    <message>
        <source>Nothing readable in the title-block box on this page.</source>
        <translation>No hay nada legible en el recuadro del cajetín de esta página.</translation>
    </message>
    <message numerus="yes">
        <source>%n sheets selected</source>
        <translation>
            <numerusform>%n hoja seleccionada</numerusform>
            <numerusform>%n hojas seleccionadas</numerusform>
        </translation>
    </message>
    <message>
        <source>Page %1</source>
        <translation>Página %1</translation>
    </message>
    <message>
        <source>Also in the title block:</source>
        <translation>También en el cajetín:</translation>
    </message>
    <message>
        <source>Use %1 as the sheet number</source>
        <translation>Usar %1 como número de hoja</translation>
    </message>
    <message>
        <source>Read cleanly from the title block.</source>
        <translation>Leído sin problemas del cajetín.</translation>
    </message>
    <message>
        <source>Bookmark: %1</source>
        <translation>Marcador: %1</translation>
    </message>
    <message>
        <source>Clears “low confidence” once you’ve compared it with the page (Ctrl+K).</source>
        <translation>Quita la «confianza baja» una vez comparada con la página (Ctrl+K).</translation>
    </message>
</context>
<context>
    <name>qw::Stepper</name>
    <message>
        <source>Decrement</source>
        <translation>Disminuir</translation>
    </message>
    <message>
        <source>Increment</source>
        <translation>Aumentar</translation>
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
    <name>qw::UpdateCommand</name>
    <message>
        <source>You’re up to date</source>
        <translation>Estás al día</translation>
    </message>
    <message>
        <source>%1 %2 is the newest version. %3 checks for updates on its own and will let you know when there’s a new one.</source>
        <translation>%1 %2 es la versión más reciente. %3 busca actualizaciones por su cuenta y te avisará cuando haya una nueva.</translation>
    </message>
    <message>
        <source>Couldn’t check for updates</source>
        <translation>No se pudieron buscar actualizaciones</translation>
    </message>
    <message>
        <source>Check your internet connection and try again. %1 also checks on its own about once a day.</source>
        <translation>Comprueba tu conexión a internet y vuelve a intentarlo. %1 también busca por su cuenta más o menos una vez al día.</translation>
    </message>
    <message>
        <source>%1 %2 is the newest version.</source>
        <translation>%1 %2 es la versión más reciente.</translation>
    </message>
    <message>
        <source>Check your internet connection and try again.</source>
        <translation>Comprueba tu conexión a internet y vuelve a intentarlo.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
</context>
</TS>

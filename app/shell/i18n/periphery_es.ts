<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>qw::AppModel</name>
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
    <name>qw::EmptyStateView</name>
    <message>
        <source>Try a Sample Set</source>
        <translation>Probar un juego de ejemplo</translation>
    </message>
</context>
<context>
    <name>qw::AppCommands</name>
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
    <name>qw::KinfolioView</name>
    <message>
        <source>More Apps</source>
        <translation>Más aplicaciones</translation>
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
        <source>This app</source>
        <translation>Esta aplicación</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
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
        <source>The update feed couldn’t be read.</source>
        <translation>No se pudo leer el canal de actualizaciones.</translation>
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
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>UpdateBanner</name>
    <message>
        <source>%1 %2 is available. The update bar is at the top of the window.</source>
        <translation>%1 %2 está disponible. La barra de actualización está en la parte superior de la ventana.</translation>
    </message>
    <message>
        <source>Restart to Update</source>
        <translation>Reiniciar para actualizar</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Instalar</translation>
    </message>
    <message>
        <source>Update available</source>
        <translation>Actualización disponible</translation>
    </message>
    <message>
        <source>What’s New</source>
        <translation>Novedades</translation>
    </message>
    <message>
        <source>Shows what changed in version %1.</source>
        <translation>Muestra qué cambió en la versión %1.</translation>
    </message>
    <message>
        <source>Skip This Version</source>
        <translation>Omitir esta versión</translation>
    </message>
    <message>
        <source>Won’t offer version %1 again. Later versions still show here.</source>
        <translation>No volverá a ofrecer la versión %1. Las versiones posteriores seguirán apareciendo aquí.</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Más tarde</translation>
    </message>
    <message>
        <source>Hides this until the next check.</source>
        <translation>Oculta esto hasta la próxima comprobación.</translation>
    </message>
    <message>
        <source>Downloads the update, then restarts %1.</source>
        <translation>Descarga la actualización y luego reinicia %1.</translation>
    </message>
    <message>
        <source>%1 %2 is available</source>
        <translation>%1 %2 está disponible</translation>
    </message>
    <message>
        <source>You have version %1.</source>
        <translation>Tienes la versión %1.</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Versión %1</translation>
    </message>
    <message>
        <source>What’s New in %1 %2</source>
        <translation>Novedades de %1 %2</translation>
    </message>
    <message>
        <source>Open Release Notes</source>
        <translation>Abrir notas de la versión</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>The rest of these notes is on the release page.</source>
        <translation>El resto de estas notas está en la página de la versión.</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en">
<context>
    <name>Kinfolio</name>
    <message>
        <source>Opens %1 in the app store</source>
        <translation>Abre %1 en la tienda de aplicaciones</translation>
    </message>
    <message>
        <source>Opens %1 on %2</source>
        <translation>Abre %1 en %2</translation>
    </message>
    <message>
        <source>Opens %1 in your browser</source>
        <translation>Abre %1 en tu navegador</translation>
    </message>
    <message>
        <source>Store apps open in the app store; the others open on %1.</source>
        <translation>Las apps de la tienda se abren en la tienda de aplicaciones; las demás, en %1.</translation>
    </message>
    <message>
        <source>Each one opens in the app store.</source>
        <translation>Cada una se abre en la tienda de aplicaciones.</translation>
    </message>
    <message>
        <source>See all apps on %1</source>
        <translation>Ver todas las apps en %1</translation>
    </message>
    <message>
        <source>More Apps</source>
        <translation>Más apps</translation>
    </message>
    <message>
        <source>More Apps…</source>
        <translation>Más apps…</translation>
    </message>
    <message>
        <source>%1 is made by Harrowdene, who also make other small apps.</source>
        <translation>%1 es obra de Harrowdene, que también hace otras pequeñas apps.</translation>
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
</TS>

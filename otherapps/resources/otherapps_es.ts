<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en">
<context>
    <name>Kinfolio</name>
    <message>
        <location filename="../KinfolioListView.cpp" line="129"/>
        <source>Opens %1 in the app store</source>
        <translation>Abre %1 en la tienda de aplicaciones</translation>
    </message>
    <message>
        <location filename="../KinfolioListView.cpp" line="131"/>
        <source>Opens %1 on %2</source>
        <translation>Abre %1 en %2</translation>
    </message>
    <message>
        <location filename="../KinfolioListView.cpp" line="133"/>
        <source>Opens %1 in your browser</source>
        <translation>Abre %1 en tu navegador</translation>
    </message>
    <message>
        <location filename="../KinfolioListView.cpp" line="139"/>
        <source>Store apps open in the app store; the others open on %1.</source>
        <translation>Las apps de la tienda se abren en la tienda de aplicaciones; las demás, en %1.</translation>
    </message>
    <message>
        <location filename="../KinfolioListView.cpp" line="143"/>
        <source>Each one opens in the app store.</source>
        <translation>Cada una se abre en la tienda de aplicaciones.</translation>
    </message>
    <message>
        <location filename="../KinfolioRow.cpp" line="173"/>
        <source>See all apps on %1</source>
        <translation>Ver todas las apps en %1</translation>
    </message>
    <message>
        <location filename="../KinfolioListView.cpp" line="148"/>
        <source>More Apps</source>
        <translation>Más apps</translation>
    </message>
    <message>
        <location filename="../KinfolioListView.cpp" line="153"/>
        <source>More Apps…</source>
        <translation>Más apps…</translation>
    </message>
    <message>
        <location filename="../KinfolioListView.cpp" line="158"/>
        <source>%1 is made by Harrowdene, who also make other small apps.</source>
        <translation>%1 es obra de Harrowdene, que también hace otras pequeñas apps.</translation>
    </message>
    <message>
        <location filename="../KinfolioListView.cpp" line="0"/>
        <source>Couldn’t Open the Link</source>
        <translation>No se pudo abrir el enlace</translation>
    </message>
    <message>
        <location filename="../KinfolioListView.cpp" line="0"/>
        <source>No web browser opened it. The address is:
%1</source>
        <translation>Ningún navegador web lo abrió. La dirección es:
%1</translation>
    </message>
</context>
</TS>

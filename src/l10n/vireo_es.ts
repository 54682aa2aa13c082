<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="es" sourcelanguage="es">
<context>
    <name>RelativeTime</name>
    <message>
        <source>hace un momento</source>
        <translation>hace un momento</translation>
    </message>
    <message>
        <source>hace %1 min</source>
        <translation>hace %1 min</translation>
    </message>
    <message>
        <source>hace %1 h</source>
        <translation>hace %1 h</translation>
    </message>
    <message>
        <source>hace %1 d</source>
        <translation>hace %1 d</translation>
    </message>
</context>
<context>
    <name>StatusMeta</name>
    <message>
        <source>Enviado</source>
        <translation>Enviado</translation>
    </message>
    <message>
        <source>Fallido</source>
        <translation>Fallido</translation>
    </message>
    <message>
        <source>Incierto</source>
        <translation>Incierto</translation>
    </message>
    <message>
        <source>Abrir cajón</source>
        <translation>Abrir cajón</translation>
    </message>
    <message>
        <source>Imprimir</source>
        <translation>Imprimir</translation>
    </message>
    <message>
        <source>Caja</source>
        <translation>Caja</translation>
    </message>
    <message>
        <source>Cocina</source>
        <translation>Cocina</translation>
    </message>
    <message>
        <source>Barra</source>
        <translation>Barra</translation>
    </message>
</context>
</TS>
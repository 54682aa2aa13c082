<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="ca" sourcelanguage="es">
<context>
    <name>RelativeTime</name>
    <message>
        <source>hace un momento</source>
        <translation>fa un moment</translation>
    </message>
    <message>
        <source>hace %1 min</source>
        <translation>fa %1 min</translation>
    </message>
    <message>
        <source>hace %1 h</source>
        <translation>fa %1 h</translation>
    </message>
    <message>
        <source>hace %1 d</source>
        <translation>fa %1 d</translation>
    </message>
</context>
<context>
    <name>StatusMeta</name>
    <message>
        <source>Enviado</source>
        <translation>Enviat</translation>
    </message>
    <message>
        <source>Fallido</source>
        <translation>Fallit</translation>
    </message>
    <message>
        <source>Incierto</source>
        <translation>Incert</translation>
    </message>
    <message>
        <source>Abrir cajón</source>
        <translation>Obrir calaix</translation>
    </message>
    <message>
        <source>Imprimir</source>
        <translation>Imprimir</translation>
    </message>
    <message>
        <source>Caja</source>
        <translation>Caixa</translation>
    </message>
    <message>
        <source>Cocina</source>
        <translation>Cuina</translation>
    </message>
    <message>
        <source>Barra</source>
        <translation>Barra</translation>
    </message>
</context>
</TS>
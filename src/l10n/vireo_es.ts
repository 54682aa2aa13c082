<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="es" sourcelanguage="es">
<context>
    <name>ApiClient</name>
    <message>
        <source>No se pudo contactar con el TPV.</source>
        <translation>No se pudo contactar con el TPV.</translation>
    </message>
    <message>
        <source>No se pudo contactar con el TPV (tiempo agotado).</source>
        <translation>No se pudo contactar con el TPV (tiempo agotado).</translation>
    </message>
    <message>
        <source>El TPV respondió con una redirección a otra dirección; por seguridad no se sigue. Revisa la dirección del TPV.</source>
        <translation>El TPV respondió con una redirección a otra dirección; por seguridad no se sigue. Revisa la dirección del TPV.</translation>
    </message>
    <message>
        <source>La respuesta del TPV es demasiado grande; se descarta.</source>
        <translation>La respuesta del TPV es demasiado grande; se descarta.</translation>
    </message>
    <message>
        <source>Error desconocido.</source>
        <translation>Error desconocido.</translation>
    </message>
</context>
<context>
    <name>AppShell</name>
    <message>
        <source>Panel</source>
        <translation>Panel</translation>
    </message>
    <message>
        <source>Impresoras</source>
        <translation>Impresoras</translation>
    </message>
    <message>
        <source>Plantillas</source>
        <translation>Plantillas</translation>
    </message>
    <message>
        <source>Actividad</source>
        <translation>Actividad</translation>
    </message>
    <message>
        <source>Ajustes</source>
        <translation>Ajustes</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Usa --help para ver las órdenes.</source>
        <translation>Usa --help para ver las órdenes.</translation>
    </message>
    <message>
        <source>Hay un agente en marcha, pero no respondió a la orden.</source>
        <translation>Hay un agente en marcha, pero no respondió a la orden.</translation>
    </message>
    <message>
        <source>Falta el nombre del equipo después de --name.</source>
        <translation>Falta el nombre del equipo después de --name.</translation>
    </message>
    <message>
        <source>Opción desconocida: %1</source>
        <translation>Opción desconocida: %1</translation>
    </message>
    <message>
        <source>Se indicó más de una orden; indica solo una.</source>
        <translation>Se indicó más de una orden; indica solo una.</translation>
    </message>
    <message>
        <source>--pair necesita la URL del TPV y el código de vinculación.</source>
        <translation>--pair necesita la URL del TPV y el código de vinculación.</translation>
    </message>
    <message>
        <source>--diagnostics necesita el archivo que se creará.</source>
        <translation>--diagnostics necesita el archivo que se creará.</translation>
    </message>
    <message>
        <source>--name solo acompaña a --pair.</source>
        <translation>--name solo acompaña a --pair.</translation>
    </message>
    <message>
        <source>--json solo acompaña a --status.</source>
        <translation>--json solo acompaña a --status.</translation>
    </message>
    <message>
        <source>La URL del TPV no es válida; empieza por http:// o https://.</source>
        <translation>La URL del TPV no es válida; empieza por http:// o https://.</translation>
    </message>
    <message>
        <source>El código de vinculación no es válido.</source>
        <translation>El código de vinculación no es válido.</translation>
    </message>
    <message>
        <source>El nombre del equipo debe tener entre 1 y %1 caracteres.</source>
        <translation>El nombre del equipo debe tener entre 1 y %1 caracteres.</translation>
    </message>
    <message>
        <source>Uso: vireo-agent [orden]</source>
        <translation>Uso: vireo-agent [orden]</translation>
    </message>
    <message>
        <source>Sin orden, arranca el agente con su ventana. Si el agente ya está en marcha, la orden la ejecuta él.</source>
        <translation>Sin orden, arranca el agente con su ventana. Si el agente ya está en marcha, la orden la ejecuta él.</translation>
    </message>
    <message>
        <source>Muestra la ventana del agente en marcha (o lo arranca).</source>
        <translation>Muestra la ventana del agente en marcha (o lo arranca).</translation>
    </message>
    <message>
        <source>Arranca en el área de notificación, sin mostrar la ventana.</source>
        <translation>Arranca en el área de notificación, sin mostrar la ventana.</translation>
    </message>
    <message>
        <source>Vincula este equipo con el TPV con un código de un solo uso.</source>
        <translation>Vincula este equipo con el TPV con un código de un solo uso.</translation>
    </message>
    <message>
        <source>Desvincula este equipo del TPV.</source>
        <translation>Desvincula este equipo del TPV.</translation>
    </message>
    <message>
        <source>Estado de la sesión, impresoras, trabajo pendiente y último trabajo.</source>
        <translation>Estado de la sesión, impresoras, trabajo pendiente y último trabajo.</translation>
    </message>
    <message>
        <source>Crea un zip de diagnóstico (registros, actividad, estado).</source>
        <translation>Crea un zip de diagnóstico (registros, actividad, estado).</translation>
    </message>
    <message>
        <source>Muestra la versión.</source>
        <translation>Muestra la versión.</translation>
    </message>
    <message>
        <source>Muestra esta ayuda.</source>
        <translation>Muestra esta ayuda.</translation>
    </message>
    <message>
        <source>Códigos de salida: 0 correcto, 1 otro fallo, 2 argumentos no válidos, 3 vinculación rechazada, 4 TPV inaccesible, 5 almacén seguro no disponible, 6 equipo sin vincular, 7 equipo ya vinculado, 8 el agente en marcha no responde.</source>
        <translation>Códigos de salida: 0 correcto, 1 otro fallo, 2 argumentos no válidos, 3 vinculación rechazada, 4 TPV inaccesible, 5 almacén seguro no disponible, 6 equipo sin vincular, 7 equipo ya vinculado, 8 el agente en marcha no responde.</translation>
    </message>
    <message>
        <source>Cierra el agente en marcha y espera a que termine.</source>
        <translation>Cierra el agente en marcha y espera a que termine.</translation>
    </message>
    <message>
        <source>--firewall-allow necesita el puerto compartido (de 1 a 65535).</source>
        <translation>--firewall-allow necesita el puerto compartido (de 1 a 65535).</translation>
    </message>
    <message>
        <source>Windows, como administrador: deja que la red local llegue a la impresora compartida.</source>
        <translation>Windows, como administrador: deja que la red local llegue a la impresora compartida.</translation>
    </message>
    <message>
        <source>No se pudo permitir el puerto %1 en el firewall: %2</source>
        <translation>No se pudo permitir el puerto %1 en el firewall: %2</translation>
    </message>
    <message>
        <source>Regla añadida: "%1".</source>
        <translation>Regla añadida: "%1".</translation>
    </message>
</context>
<context>
    <name>ConfigWrite</name>
    <message>
        <source>Otro equipo cambió la configuración. Se recargó — revisa y guarda de nuevo.</source>
        <translation>Otro equipo cambió la configuración. Se recargó — revisa y guarda de nuevo.</translation>
    </message>
    <message>
        <source>La configuración cambió en el TPV; se descartaron los cambios sin guardar.</source>
        <translation>La configuración cambió en el TPV; se descartaron los cambios sin guardar.</translation>
    </message>
</context>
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
    <name>SessionController</name>
    <message>
        <source>El TPV respondió con una dirección sin cifrar (http) aunque se indicó https; no se guarda la vinculación. Revisa la dirección del TPV.</source>
        <translation>El TPV respondió con una dirección sin cifrar (http) aunque se indicó https; no se guarda la vinculación. Revisa la dirección del TPV.</translation>
    </message>
    <message>
        <source>La configuración recibida del TPV no es válida (%1).</source>
        <translation>La configuración recibida del TPV no es válida (%1).</translation>
    </message>
    <message>
        <source>La respuesta del TPV a la vinculación no es válida (%1).</source>
        <translation>La respuesta del TPV a la vinculación no es válida (%1).</translation>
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
    <message>
        <source>Lista</source>
        <translation>Lista</translation>
    </message>
    <message>
        <source>Poco papel</source>
        <translation>Poco papel</translation>
    </message>
    <message>
        <source>Sin papel</source>
        <translation>Sin papel</translation>
    </message>
    <message>
        <source>Tapa abierta</source>
        <translation>Tapa abierta</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>No responde</source>
        <translation>No responde</translation>
    </message>
    <message>
        <source>Sin estado</source>
        <translation>Sin estado</translation>
    </message>
    <message>
        <source>En pausa</source>
        <translation>En pausa</translation>
    </message>
</context>
<context>
    <name>TestPrintAction</name>
    <message>
        <source>No se pudo enviar la prueba: %1</source>
        <translation>No se pudo enviar la prueba: %1</translation>
    </message>
    <message>
        <source>Prueba enviada a %1</source>
        <translation>Prueba enviada a %1</translation>
    </message>
</context>
<context>
    <name>vireo::ActivityScreen</name>
    <message>
        <source>Página %1 de %2</source>
        <translation>Página %1 de %2</translation>
    </message>
    <message>
        <source>Actividad</source>
        <translation>Actividad</translation>
    </message>
    <message>
        <source>Trabajos vistos por este equipo desde que se inició. El TPV no expone un histórico completo del centro.</source>
        <translation>Trabajos vistos por este equipo desde que se inició. El TPV no expone un histórico completo del centro.</translation>
    </message>
    <message>
        <source>Todos</source>
        <translation>Todos</translation>
    </message>
    <message>
        <source>Enviados</source>
        <translation>Enviados</translation>
    </message>
    <message>
        <source>Fallidos</source>
        <translation>Fallidos</translation>
    </message>
    <message>
        <source>Inciertos</source>
        <translation>Inciertos</translation>
    </message>
    <message>
        <source>Sin actividad todavía.</source>
        <translation>Sin actividad todavía.</translation>
    </message>
    <message>
        <source>Anterior</source>
        <translation>Anterior</translation>
    </message>
    <message>
        <source>Siguiente</source>
        <translation>Siguiente</translation>
    </message>
</context>
<context>
    <name>vireo::ActivityTable</name>
    <message>
        <source>ESTADO</source>
        <translation>ESTADO</translation>
    </message>
    <message>
        <source>IMPRESORA</source>
        <translation>IMPRESORA</translation>
    </message>
    <message>
        <source>ACCIÓN</source>
        <translation>ACCIÓN</translation>
    </message>
    <message>
        <source>COPIAS</source>
        <translation>COPIAS</translation>
    </message>
    <message>
        <source>HORA</source>
        <translation>HORA</translation>
    </message>
</context>
<context>
    <name>vireo::AgentCommands</name>
    <message>
        <source>vinculado y listo</source>
        <translation>vinculado y listo</translation>
    </message>
    <message>
        <source>sin vincular</source>
        <translation>sin vincular</translation>
    </message>
    <message>
        <source>vinculando</source>
        <translation>vinculando</translation>
    </message>
    <message>
        <source>sin vincular (falló la vinculación)</source>
        <translation>sin vincular (falló la vinculación)</translation>
    </message>
    <message>
        <source>cargando la configuración</source>
        <translation>cargando la configuración</translation>
    </message>
    <message>
        <source>sin configuración (error)</source>
        <translation>sin configuración (error)</translation>
    </message>
    <message>
        <source>arrancando</source>
        <translation>arrancando</translation>
    </message>
    <message>
        <source>impreso</source>
        <translation>impreso</translation>
    </message>
    <message>
        <source>fallido</source>
        <translation>fallido</translation>
    </message>
    <message>
        <source>incierto</source>
        <translation>incierto</translation>
    </message>
    <message>
        <source>reservado</source>
        <translation>reservado</translation>
    </message>
    <message>
        <source>iniciado</source>
        <translation>iniciado</translation>
    </message>
    <message>
        <source>resultado conocido</source>
        <translation>resultado conocido</translation>
    </message>
    <message>
        <source>No se pudo crear el diagnóstico: %1</source>
        <translation>No se pudo crear el diagnóstico: %1</translation>
    </message>
    <message>
        <source>Diagnóstico guardado en %1</source>
        <translation>Diagnóstico guardado en %1</translation>
    </message>
    <message>
        <source>Esta orden no la ejecuta el agente.</source>
        <translation>Esta orden no la ejecuta el agente.</translation>
    </message>
    <message>
        <source>No se puede vincular: el almacén seguro del sistema no está disponible.</source>
        <translation>No se puede vincular: el almacén seguro del sistema no está disponible.</translation>
    </message>
    <message>
        <source>Este equipo ya está vinculado con %1. Desvincúlalo antes (--unpair).</source>
        <translation>Este equipo ya está vinculado con %1. Desvincúlalo antes (--unpair).</translation>
    </message>
    <message>
        <source>El agente está ocupado; inténtalo de nuevo.</source>
        <translation>El agente está ocupado; inténtalo de nuevo.</translation>
    </message>
    <message>
        <source>Equipo vinculado con «%1» como «%2».</source>
        <translation>Equipo vinculado con «%1» como «%2».</translation>
    </message>
    <message>
        <source>El TPV rechazó la vinculación: %1</source>
        <translation>El TPV rechazó la vinculación: %1</translation>
    </message>
    <message>
        <source>No se pudo vincular: %1</source>
        <translation>No se pudo vincular: %1</translation>
    </message>
    <message>
        <source>No se puede desvincular: el almacén seguro del sistema no está disponible.</source>
        <translation>No se puede desvincular: el almacén seguro del sistema no está disponible.</translation>
    </message>
    <message>
        <source>Este equipo no está vinculado.</source>
        <translation>Este equipo no está vinculado.</translation>
    </message>
    <message>
        <source>Equipo desvinculado de %1.</source>
        <translation>Equipo desvinculado de %1.</translation>
    </message>
    <message>
        <source>Estado: %1</source>
        <translation>Estado: %1</translation>
    </message>
    <message>
        <source>TPV: %1</source>
        <translation>TPV: %1</translation>
    </message>
    <message>
        <source>Centro: %1</source>
        <translation>Centro: %1</translation>
    </message>
    <message>
        <source>Equipo: %1</source>
        <translation>Equipo: %1</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Error: %1</translation>
    </message>
    <message>
        <source>Impresoras: ninguna conocida</source>
        <translation>Impresoras: ninguna conocida</translation>
    </message>
    <message>
        <source>Impresoras:</source>
        <translation>Impresoras:</translation>
    </message>
    <message>
        <source>Trabajo pendiente: ninguno</source>
        <translation>Trabajo pendiente: ninguno</translation>
    </message>
    <message>
        <source>Trabajo pendiente: no se pudo leer (%1)</source>
        <translation>Trabajo pendiente: no se pudo leer (%1)</translation>
    </message>
    <message>
        <source>Trabajo pendiente: %1 (%2)</source>
        <translation>Trabajo pendiente: %1 (%2)</translation>
    </message>
    <message>
        <source>Último trabajo: ninguno</source>
        <translation>Último trabajo: ninguno</translation>
    </message>
    <message>
        <source>Último trabajo: %1 en %2, %3 (%4)</source>
        <translation>Último trabajo: %1 en %2, %3 (%4)</translation>
    </message>
    <message>
        <source>Versión: %1</source>
        <translation>Versión: %1</translation>
    </message>
    <message>
        <source>Sin respuesta del TPV en %1: %2</source>
        <translation>Sin respuesta del TPV en %1: %2</translation>
    </message>
    <message>
        <source>lista</source>
        <translation>lista</translation>
    </message>
    <message>
        <source>poco papel</source>
        <translation>poco papel</translation>
    </message>
    <message>
        <source>sin papel</source>
        <translation>sin papel</translation>
    </message>
    <message>
        <source>tapa abierta</source>
        <translation>tapa abierta</translation>
    </message>
    <message>
        <source>en error</source>
        <translation>en error</translation>
    </message>
    <message>
        <source>no responde</source>
        <translation>no responde</translation>
    </message>
    <message>
        <source>no da su estado</source>
        <translation>no da su estado</translation>
    </message>
    <message>
        <source>sin comprobar</source>
        <translation>sin comprobar</translation>
    </message>
    <message>
        <source>Impresoras (de la última configuración cargada, %1; sin comprobar):</source>
        <translation>Impresoras (de la última configuración cargada, %1; sin comprobar):</translation>
    </message>
    <message>
        <source>desactivada</source>
        <translation>desactivada</translation>
    </message>
    <message>
        <source>Impresora USB compartida: ninguna</source>
        <translation>Impresora USB compartida: ninguna</translation>
    </message>
    <message>
        <source>%1 en el puerto %2</source>
        <translation>%1 en el puerto %2</translation>
    </message>
    <message>
        <source>(ninguna)</source>
        <translation>(ninguna)</translation>
    </message>
    <message>
        <source>compartiendo</source>
        <translation>compartiendo</translation>
    </message>
    <message>
        <source>sin compartir: el agente no está en marcha</source>
        <translation>sin compartir: el agente no está en marcha</translation>
    </message>
    <message>
        <source>sin compartir: %1</source>
        <translation>sin compartir: %1</translation>
    </message>
    <message>
        <source>sin compartir</source>
        <translation>sin compartir</translation>
    </message>
    <message>
        <source>Impresora USB compartida: %1 · %2</source>
        <translation>Impresora USB compartida: %1 · %2</translation>
    </message>
    <message>
        <source>Configuración del TPV: generación %1, admite agentes desde la versión %2</source>
        <translation>Configuración del TPV: generación %1, admite agentes desde la versión %2</translation>
    </message>
    <message>
        <source>Versión: %1 (se presenta al TPV como %2)</source>
        <translation>Versión: %1 (se presenta al TPV como %2)</translation>
    </message>
    <message>
        <source>Nota: %1</source>
        <translation>Nota: %1</translation>
    </message>
    <message>
        <source>en pausa</source>
        <translation>en pausa</translation>
    </message>
    <message numerus="yes">
        <source>%n documentos en error en la cola del sistema: nada de lo que va detrás se imprime hasta que se borren o se reinicien.</source>
        <translation><numerusform>%n documento en error en la cola del sistema: nada de lo que va detrás se imprime hasta que se borre o se reinicie.</numerusform><numerusform>%n documentos en error en la cola del sistema: nada de lo que va detrás se imprime hasta que se borren o se reinicien.</numerusform></translation>
    </message>
    <message>
        <source>El firewall de Windows no deja que otros equipos lleguen al puerto %1; como administrador, vireo-agent --firewall-allow %1 lo permite.</source>
        <translation>El firewall de Windows no deja que otros equipos lleguen al puerto %1; como administrador, vireo-agent --firewall-allow %1 lo permite.</translation>
    </message>
    <message>
        <source>El firewall de Windows bloquea todas las conexiones entrantes en esta red: otros equipos no llegan a la impresora.</source>
        <translation>El firewall de Windows bloquea todas las conexiones entrantes en esta red: otros equipos no llegan a la impresora.</translation>
    </message>
    <message>
        <source>Windows trata esta red como pública y su firewall no deja que otros equipos lleguen a la impresora.</source>
        <translation>Windows trata esta red como pública y su firewall no deja que otros equipos lleguen a la impresora.</translation>
    </message>
</context>
<context>
    <name>vireo::AppShell</name>
    <message>
        <source>CENTRO</source>
        <translation>CENTRO</translation>
    </message>
    <message>
        <source>EQUIPO</source>
        <translation>EQUIPO</translation>
    </message>
    <message>
        <source>Conectado</source>
        <translation>Conectado</translation>
    </message>
    <message>
        <source>Sin conexión</source>
        <translation>Sin conexión</translation>
    </message>
    <message>
        <source>Escritorio</source>
        <translation>Escritorio</translation>
    </message>
    <message>
        <source>Desvincular equipo</source>
        <translation>Desvincular equipo</translation>
    </message>
    <message>
        <source>Más opciones</source>
        <translation>Más opciones</translation>
    </message>
</context>
<context>
    <name>vireo::BrandHeader</name>
    <message>
        <source>AGENTE DE IMPRESIÓN</source>
        <translation>AGENTE DE IMPRESIÓN</translation>
    </message>
</context>
<context>
    <name>vireo::ConfigErrorScreen</name>
    <message>
        <source>No se pudo cargar la configuración</source>
        <translation>No se pudo cargar la configuración</translation>
    </message>
    <message>
        <source>Error desconocido.</source>
        <translation>Error desconocido.</translation>
    </message>
    <message>
        <source>Reintentar</source>
        <translation>Reintentar</translation>
    </message>
    <message>
        <source>Se volverá a intentar automáticamente a las %1.</source>
        <translation>Se volverá a intentar automáticamente a las %1.</translation>
    </message>
    <message>
        <source>TPV: %1</source>
        <translation>TPV: %1</translation>
    </message>
    <message>
        <source>Desvincular equipo</source>
        <translation>Desvincular equipo</translation>
    </message>
</context>
<context>
    <name>vireo::DashboardActivityCard</name>
    <message>
        <source>Actividad reciente</source>
        <translation>Actividad reciente</translation>
    </message>
    <message>
        <source>Ver todo</source>
        <translation>Ver todo</translation>
    </message>
    <message>
        <source>Sin actividad todavía.</source>
        <translation>Sin actividad todavía.</translation>
    </message>
</context>
<context>
    <name>vireo::DashboardPrintersCard</name>
    <message>
        <source>Impresoras</source>
        <translation>Impresoras</translation>
    </message>
    <message>
        <source>Gestionar</source>
        <translation>Gestionar</translation>
    </message>
    <message>
        <source>Sin impresoras configuradas todavía.</source>
        <translation>Sin impresoras configuradas todavía.</translation>
    </message>
    <message>
        <source>Probar</source>
        <translation>Probar</translation>
    </message>
</context>
<context>
    <name>vireo::DashboardScreen</name>
    <message>
        <source>Panel</source>
        <translation>Panel</translation>
    </message>
    <message>
        <source>Resumen del centro y estado de impresión en tiempo real.</source>
        <translation>Resumen del centro y estado de impresión en tiempo real.</translation>
    </message>
    <message>
        <source>CONEXIÓN TPV</source>
        <translation>CONEXIÓN TPV</translation>
    </message>
    <message>
        <source>IMPRESORAS ACTIVAS</source>
        <translation>IMPRESORAS ACTIVAS</translation>
    </message>
    <message>
        <source>IMPRIMIENDO AHORA</source>
        <translation>IMPRIMIENDO AHORA</translation>
    </message>
    <message>
        <source>Conectado</source>
        <translation>Conectado</translation>
    </message>
    <message>
        <source>Sin conexión</source>
        <translation>Sin conexión</translation>
    </message>
    <message>
        <source>HOY</source>
        <translation>HOY</translation>
    </message>
    <message numerus="yes">
        <source>%n trabajos</source>
        <translation><numerusform>%n trabajo</numerusform><numerusform>%n trabajos</numerusform></translation>
    </message>
    <message numerus="yes">
        <source>%n enviados</source>
        <translation><numerusform>%n enviado</numerusform><numerusform>%n enviados</numerusform></translation>
    </message>
    <message numerus="yes">
        <source>%n inciertos</source>
        <translation><numerusform>%n incierto</numerusform><numerusform>%n inciertos</numerusform></translation>
    </message>
    <message numerus="yes">
        <source>%n fallidos</source>
        <translation><numerusform>%n fallido</numerusform><numerusform>%n fallidos</numerusform></translation>
    </message>
</context>
<context>
    <name>vireo::EnginePreviewWebview</name>
    <message>
        <source>La vista previa ya está cerrada.</source>
        <translation>La vista previa ya está cerrada.</translation>
    </message>
    <message>
        <source>Este equipo no tiene el motor de la vista previa.</source>
        <translation>Este equipo no tiene el motor de la vista previa.</translation>
    </message>
    <message>
        <source>No se pudo dibujar la vista previa.</source>
        <translation>No se pudo dibujar la vista previa.</translation>
    </message>
    <message>
        <source>No se pudo iniciar el motor de la vista previa (%1).</source>
        <translation>No se pudo iniciar el motor de la vista previa (%1).</translation>
    </message>
    <message>
        <source>El motor de la vista previa se cerró al iniciarse.</source>
        <translation>El motor de la vista previa se cerró al iniciarse.</translation>
    </message>
    <message>
        <source>El motor de la vista previa se cerró al iniciarse (código %1).</source>
        <translation>El motor de la vista previa se cerró al iniciarse (código %1).</translation>
    </message>
    <message>
        <source>El motor de la vista previa se cerró inesperadamente.</source>
        <translation>El motor de la vista previa se cerró inesperadamente.</translation>
    </message>
    <message>
        <source>El motor de la vista previa no respondió a tiempo.</source>
        <translation>El motor de la vista previa no respondió a tiempo.</translation>
    </message>
    <message>
        <source>Este equipo no tiene el runtime de la vista previa.</source>
        <translation>Este equipo no tiene el runtime de la vista previa.</translation>
    </message>
    <message>
        <source>El motor de la vista previa no está disponible en este equipo.</source>
        <translation>El motor de la vista previa no está disponible en este equipo.</translation>
    </message>
</context>
<context>
    <name>vireo::FailureAlerts</name>
    <message>
        <source>no responde</source>
        <translation>no responde</translation>
    </message>
    <message>
        <source>se cortó al imprimir</source>
        <translation>se cortó al imprimir</translation>
    </message>
    <message>
        <source>no se pudo guardar el trabajo</source>
        <translation>no se pudo guardar el trabajo</translation>
    </message>
    <message>
        <source>datos de impresión no válidos</source>
        <translation>datos de impresión no válidos</translation>
    </message>
    <message>
        <source>puede que no haya impreso</source>
        <translation>puede que no haya impreso</translation>
    </message>
    <message>
        <source>no imprimió</source>
        <translation>no imprimió</translation>
    </message>
    <message>
        <source>La impresora no responde: comprueba que esté encendida y conectada. El ticket no se imprimió.</source>
        <translation>La impresora no responde: comprueba que esté encendida y conectada. El ticket no se imprimió.</translation>
    </message>
    <message>
        <source>La impresora dejó de recibir el ticket a medias: comprueba si salió entero.</source>
        <translation>La impresora dejó de recibir el ticket a medias: comprueba si salió entero.</translation>
    </message>
    <message>
        <source>Este equipo no pudo guardar el trabajo en el disco, así que no lo envió a la impresora.</source>
        <translation>Este equipo no pudo guardar el trabajo en el disco, así que no lo envió a la impresora.</translation>
    </message>
    <message>
        <source>El trabajo o la impresora tienen datos no válidos (copias o puerto). El ticket no se imprimió.</source>
        <translation>El trabajo o la impresora tienen datos no válidos (copias o puerto). El ticket no se imprimió.</translation>
    </message>
    <message>
        <source>No se sabe si el ticket se imprimió: compruébalo en la impresora.</source>
        <translation>No se sabe si el ticket se imprimió: compruébalo en la impresora.</translation>
    </message>
    <message>
        <source>El ticket no se imprimió.</source>
        <translation>El ticket no se imprimió.</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Puede que no se haya impreso en %1</source>
        <translation>Puede que no se haya impreso en %1</translation>
    </message>
    <message>
        <source>No se pudo imprimir en %1</source>
        <translation>No se pudo imprimir en %1</translation>
    </message>
</context>
<context>
    <name>vireo::FallbackPreviewWebview</name>
    <message>
        <source>Vista previa no disponible: falta el runtime WebView2 de Windows. Suele venir ya instalado con Windows 10/11; si no, se instala junto con Microsoft Edge.</source>
        <translation>Vista previa no disponible: falta el runtime WebView2 de Windows. Suele venir ya instalado con Windows 10/11; si no, se instala junto con Microsoft Edge.</translation>
    </message>
    <message>
        <source>El motor de la vista previa no respondió: se muestra el texto del ticket. Se volverá a intentar al actualizar la vista previa.</source>
        <translation>El motor de la vista previa no respondió: se muestra el texto del ticket. Se volverá a intentar al actualizar la vista previa.</translation>
    </message>
    <message>
        <source>La vista previa ya está cerrada.</source>
        <translation>La vista previa ya está cerrada.</translation>
    </message>
</context>
<context>
    <name>vireo::LogsFolderCard</name>
    <message>
        <source>No se pudo abrir la carpeta.</source>
        <translation>No se pudo abrir la carpeta.</translation>
    </message>
    <message>
        <source>Carpeta de registros</source>
        <translation>Carpeta de registros</translation>
    </message>
    <message>
        <source>Resolviendo…</source>
        <translation>Resolviendo…</translation>
    </message>
    <message>
        <source>Abriendo…</source>
        <translation>Abriendo…</translation>
    </message>
    <message>
        <source>Abrir carpeta</source>
        <translation>Abrir carpeta</translation>
    </message>
    <message>
        <source>Exportar diagnóstico</source>
        <translation>Exportar diagnóstico</translation>
    </message>
    <message>
        <source>Archivo zip (*.zip)</source>
        <translation>Archivo zip (*.zip)</translation>
    </message>
    <message>
        <source>No se pudo exportar el diagnóstico: %1</source>
        <translation>No se pudo exportar el diagnóstico: %1</translation>
    </message>
    <message>
        <source>Diagnóstico guardado en %1</source>
        <translation>Diagnóstico guardado en %1</translation>
    </message>
    <message>
        <source>Exportando…</source>
        <translation>Exportando…</translation>
    </message>
</context>
<context>
    <name>vireo::NetworkScanDialog</name>
    <message>
        <source>Agregar</source>
        <translation>Agregar</translation>
    </message>
    <message>
        <source>Dispositivos en la red</source>
        <translation>Dispositivos en la red</translation>
    </message>
    <message>
        <source>Buscando impresoras en la red local… puede tardar unos segundos.</source>
        <translation>Buscando impresoras en la red local… puede tardar unos segundos.</translation>
    </message>
    <message>
        <source>Ningún dispositivo encontrado</source>
        <translation>Ningún dispositivo encontrado</translation>
    </message>
    <message>
        <source>1 dispositivo encontrado</source>
        <translation>1 dispositivo encontrado</translation>
    </message>
    <message>
        <source>%1 dispositivos encontrados</source>
        <translation>%1 dispositivos encontrados</translation>
    </message>
    <message>
        <source>No se encontró ningún dispositivo. Probá agregarla manualmente con su IP y puerto.</source>
        <translation>No se encontró ningún dispositivo. Probá agregarla manualmente con su IP y puerto.</translation>
    </message>
    <message>
        <source>¿No aparece la que buscás? Se puede agregar igual con "Añadir impresora" y su IP a mano.</source>
        <translation>¿No aparece la que buscás? Se puede agregar igual con "Añadir impresora" y su IP a mano.</translation>
    </message>
    <message>
        <source>Cerrar</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Este equipo no está conectado a ninguna red local privada.</source>
        <translation>Este equipo no está conectado a ninguna red local privada.</translation>
    </message>
    <message>
        <source>Redes buscadas: %1</source>
        <translation>Redes buscadas: %1</translation>
    </message>
    <message>
        <source>Ya añadida</source>
        <translation>Ya añadida</translation>
    </message>
    <message>
        <source>Impresora</source>
        <translation>Impresora</translation>
    </message>
</context>
<context>
    <name>vireo::PairingScreen</name>
    <message>
        <source>Vincula este equipo</source>
        <translation>Vincula este equipo</translation>
    </message>
    <message>
        <source>Introduce la URL del TPV y el código de un solo uso generado allí.</source>
        <translation>Introduce la URL del TPV y el código de un solo uso generado allí.</translation>
    </message>
    <message>
        <source>URL del TPV</source>
        <translation>URL del TPV</translation>
    </message>
    <message>
        <source>https://tpv.mirestaurante.es</source>
        <translation>https://tpv.mirestaurante.es</translation>
    </message>
    <message>
        <source>Código de vinculación</source>
        <translation>Código de vinculación</translation>
    </message>
    <message>
        <source>Nombre de este equipo</source>
        <translation>Nombre de este equipo</translation>
    </message>
    <message>
        <source>Ej. Caja 1, Barra…</source>
        <translation>Ej. Caja 1, Barra…</translation>
    </message>
    <message>
        <source>Vincular equipo</source>
        <translation>Vincular equipo</translation>
    </message>
    <message>
        <source>Vinculando con el centro…</source>
        <translation>Vinculando con el centro…</translation>
    </message>
    <message>
        <source>Confirmando credencial del agente</source>
        <translation>Confirmando credencial del agente</translation>
    </message>
    <message>
        <source>Equipo vinculado</source>
        <translation>Equipo vinculado</translation>
    </message>
    <message>
        <source>Cargando impresoras y plantillas…</source>
        <translation>Cargando impresoras y plantillas…</translation>
    </message>
    <message>
        <source>El TPV ya no reconoce este equipo. Vincúlalo de nuevo con un código nuevo.</source>
        <translation>El TPV ya no reconoce este equipo. Vincúlalo de nuevo con un código nuevo.</translation>
    </message>
</context>
<context>
    <name>vireo::PreviewWebview</name>
    <message>
        <source>Esta vista previa no muestra el texto del ticket.</source>
        <translation>Esta vista previa no muestra el texto del ticket.</translation>
    </message>
</context>
<context>
    <name>vireo::PrintPolicyCard</name>
    <message>
        <source>Sin predeterminada</source>
        <translation>Sin predeterminada</translation>
    </message>
    <message>
        <source>Usar predeterminada</source>
        <translation>Usar predeterminada</translation>
    </message>
    <message>
        <source>Impresoras</source>
        <translation>Impresoras</translation>
    </message>
    <message>
        <source>Impresora predeterminada</source>
        <translation>Impresora predeterminada</translation>
    </message>
    <message>
        <source>Se usa para cualquier caja sin una asignación propia más abajo.</source>
        <translation>Se usa para cualquier caja sin una asignación propia más abajo.</translation>
    </message>
    <message>
        <source>Todavía no hay impresoras activas. Añade una primero en "Impresoras".</source>
        <translation>Todavía no hay impresoras activas. Añade una primero en "Impresoras".</translation>
    </message>
    <message>
        <source>Canal por defecto</source>
        <translation>Canal por defecto</translation>
    </message>
    <message>
        <source>Imprimir en papel</source>
        <translation>Imprimir en papel</translation>
    </message>
    <message>
        <source>Impresora por caja</source>
        <translation>Impresora por caja</translation>
    </message>
    <message>
        <source>Solo hace falta para las cajas que necesitan una impresora distinta a la predeterminada.</source>
        <translation>Solo hace falta para las cajas que necesitan una impresora distinta a la predeterminada.</translation>
    </message>
    <message>
        <source>Este centro no tiene cajas configuradas.</source>
        <translation>Este centro no tiene cajas configuradas.</translation>
    </message>
    <message>
        <source>Cajón y tickets</source>
        <translation>Cajón y tickets</translation>
    </message>
    <message>
        <source>Abrir cajón al pagar en efectivo</source>
        <translation>Abrir cajón al pagar en efectivo</translation>
    </message>
    <message>
        <source>Abrir cajón al pagar con tarjeta</source>
        <translation>Abrir cajón al pagar con tarjeta</translation>
    </message>
    <message>
        <source>Tickets parciales</source>
        <translation>Tickets parciales</translation>
    </message>
    <message>
        <source>Siempre imprimir</source>
        <translation>Siempre imprimir</translation>
    </message>
    <message>
        <source>El TPV preguntará al cobrar</source>
        <translation>El TPV preguntará al cobrar</translation>
    </message>
    <message>
        <source>Nunca imprimir</source>
        <translation>Nunca imprimir</translation>
    </message>
    <message>
        <source>Idioma del ticket</source>
        <translation>Idioma del ticket</translation>
    </message>
    <message>
        <source>Solo las etiquetas que pone el TPV (fecha, mesa, total…). Cabeceras, pies y catálogo los traduce quien los escribe.</source>
        <translation>Solo las etiquetas que pone el TPV (fecha, mesa, total…). Cabeceras, pies y catálogo los traduce quien los escribe.</translation>
    </message>
    <message>
        <source>Idioma de la interfaz</source>
        <translation>Idioma de la interfaz</translation>
    </message>
    <message>
        <source>El idioma en el que ves los botones y pantallas de este programa. No cambia el idioma del ticket impreso.</source>
        <translation>El idioma en el que ves los botones y pantallas de este programa. No cambia el idioma del ticket impreso.</translation>
    </message>
    <message>
        <source>Castellano</source>
        <translation>Castellano</translation>
    </message>
</context>
<context>
    <name>vireo::PrinterFormDrawer</name>
    <message>
        <source>Este campo es obligatorio.</source>
        <translation>Este campo es obligatorio.</translation>
    </message>
    <message>
        <source>Introduce una IP (v4 o v6) o un nombre de host válido.</source>
        <translation>Introduce una IP (v4 o v6) o un nombre de host válido.</translation>
    </message>
    <message>
        <source>El puerto debe ser un número entre 1 y 65535.</source>
        <translation>El puerto debe ser un número entre 1 y 65535.</translation>
    </message>
    <message>
        <source>Editar impresora</source>
        <translation>Editar impresora</translation>
    </message>
    <message>
        <source>Añadir impresora</source>
        <translation>Añadir impresora</translation>
    </message>
    <message>
        <source>Cancelar</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Cerrar</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Caja principal</source>
        <translation>Caja principal</translation>
    </message>
    <message>
        <source>Nombre visible</source>
        <translation>Nombre visible</translation>
    </message>
    <message>
        <source>Función</source>
        <translation>Función</translation>
    </message>
    <message>
        <source>192.168.1.50, fe80::1 o impresora.local</source>
        <translation>192.168.1.50, fe80::1 o impresora.local</translation>
    </message>
    <message>
        <source>Dirección IP / host</source>
        <translation>Dirección IP / host</translation>
    </message>
    <message>
        <source>Puerto</source>
        <translation>Puerto</translation>
    </message>
    <message>
        <source>Ancho de papel</source>
        <translation>Ancho de papel</translation>
    </message>
    <message>
        <source>Columnas</source>
        <translation>Columnas</translation>
    </message>
    <message>
        <source>Solo si el papel sale descuadrado hacia un lado. 0 = sin ajuste.</source>
        <translation>Solo si el papel sale descuadrado hacia un lado. 0 = sin ajuste.</translation>
    </message>
    <message>
        <source>Margen izquierdo</source>
        <translation>Margen izquierdo</translation>
    </message>
    <message>
        <source>Margen derecho</source>
        <translation>Margen derecho</translation>
    </message>
    <message>
        <source>Copias</source>
        <translation>Copias</translation>
    </message>
    <message>
        <source>Líneas en blanco al pie</source>
        <translation>Líneas en blanco al pie</translation>
    </message>
    <message>
        <source>Abrir cajón</source>
        <translation>Abrir cajón</translation>
    </message>
    <message>
        <source>Cortar papel</source>
        <translation>Cortar papel</translation>
    </message>
    <message>
        <source>Perfil de impresión</source>
        <translation>Perfil de impresión</translation>
    </message>
    <message>
        <source>Solo texto</source>
        <translation>Solo texto</translation>
    </message>
    <message>
        <source>Térmica</source>
        <translation>Térmica</translation>
    </message>
    <message>
        <source>Térmica + logo del centro</source>
        <translation>Térmica + logo del centro</translation>
    </message>
    <message>
        <source>Guardando…</source>
        <translation>Guardando…</translation>
    </message>
    <message>
        <source>Guardar</source>
        <translation>Guardar</translation>
    </message>
    <message>
        <source>Otra impresora del centro ya usa esta dirección y puerto.</source>
        <translation>Otra impresora del centro ya usa esta dirección y puerto.</translation>
    </message>
</context>
<context>
    <name>vireo::PrinterPicker</name>
    <message>
        <source>%1 (inactiva)</source>
        <translation>%1 (inactiva)</translation>
    </message>
    <message>
        <source>Impresora #%1</source>
        <translation>Impresora #%1</translation>
    </message>
</context>
<context>
    <name>vireo::PrinterRow</name>
    <message>
        <source>Cajón</source>
        <translation>Cajón</translation>
    </message>
    <message>
        <source>Sin cajón</source>
        <translation>Sin cajón</translation>
    </message>
    <message>
        <source>Probar</source>
        <translation>Probar</translation>
    </message>
    <message>
        <source>Editar</source>
        <translation>Editar</translation>
    </message>
    <message>
        <source>Eliminar</source>
        <translation>Eliminar</translation>
    </message>
</context>
<context>
    <name>vireo::PrintersScreen</name>
    <message>
        <source>Impresoras</source>
        <translation>Impresoras</translation>
    </message>
    <message>
        <source>Impresoras físicas vinculadas a este centro.</source>
        <translation>Impresoras físicas vinculadas a este centro.</translation>
    </message>
    <message>
        <source>Añadir impresora</source>
        <translation>Añadir impresora</translation>
    </message>
    <message>
        <source>Buscar en la red</source>
        <translation>Buscar en la red</translation>
    </message>
    <message>
        <source>Sin impresoras todavía.</source>
        <translation>Sin impresoras todavía.</translation>
    </message>
    <message>
        <source>Impresora "%1" guardada.</source>
        <translation>Impresora "%1" guardada.</translation>
    </message>
    <message>
        <source>¿Eliminar "%1"?</source>
        <translation>¿Eliminar "%1"?</translation>
    </message>
    <message>
        <source>Los trabajos que apunten a esta impresora dejarán de poder imprimirse hasta que se reasignen a otra.</source>
        <translation>Los trabajos que apunten a esta impresora dejarán de poder imprimirse hasta que se reasignen a otra.</translation>
    </message>
    <message>
        <source>Cancelar</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Impresora "%1" eliminada.</source>
        <translation>Impresora "%1" eliminada.</translation>
    </message>
    <message>
        <source>Otro equipo cambió la configuración. Se recargó — repite la acción si todavía hace falta.</source>
        <translation>Otro equipo cambió la configuración. Se recargó — repite la acción si todavía hace falta.</translation>
    </message>
</context>
<context>
    <name>vireo::RootWindow</name>
    <message>
        <source>¿Desvincular este equipo?</source>
        <translation>¿Desvincular este equipo?</translation>
    </message>
    <message>
        <source>Se revocará la credencial. Habrá que volver a generar un código desde el TPV para reconectarlo.</source>
        <translation>Se revocará la credencial. Habrá que volver a generar un código desde el TPV para reconectarlo.</translation>
    </message>
    <message>
        <source>Cancelar</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Desvincular</source>
        <translation>Desvincular</translation>
    </message>
    <message>
        <source>Vireo — Agente de impresión</source>
        <translation>Vireo — Agente de impresión</translation>
    </message>
    <message>
        <source>Hay un trabajo de impresión a medias</source>
        <translation>Hay un trabajo de impresión a medias</translation>
    </message>
    <message>
        <source>Si sales ahora, ese trabajo queda sin confirmar hasta que vuelvas a abrir el programa. El TPV lo verá como pendiente mientras tanto.</source>
        <translation>Si sales ahora, ese trabajo queda sin confirmar hasta que vuelvas a abrir el programa. El TPV lo verá como pendiente mientras tanto.</translation>
    </message>
    <message>
        <source>Salir de todos modos</source>
        <translation>Salir de todos modos</translation>
    </message>
</context>
<context>
    <name>vireo::SessionController</name>
    <message>
        <source>No se pudo acceder al almacén seguro del sistema, donde se guarda la vinculación de este equipo (%1).</source>
        <translation>No se pudo acceder al almacén seguro del sistema, donde se guarda la vinculación de este equipo (%1).</translation>
    </message>
    <message>
        <source>No se pudo guardar la vinculación en el almacén seguro del sistema (%1).</source>
        <translation>No se pudo guardar la vinculación en el almacén seguro del sistema (%1).</translation>
    </message>
</context>
<context>
    <name>vireo::SettingsScreen</name>
    <message>
        <source>Ajustes de impresión</source>
        <translation>Ajustes de impresión</translation>
    </message>
    <message>
        <source>Qué impresora usa cada caja y cómo se maneja el cajón y los tickets parciales.</source>
        <translation>Qué impresora usa cada caja y cómo se maneja el cajón y los tickets parciales.</translation>
    </message>
    <message>
        <source>Diagnóstico</source>
        <translation>Diagnóstico</translation>
    </message>
    <message>
        <source>Registro diario de lo que hizo este equipo — vive en los datos del usuario, no junto al programa instalado.</source>
        <translation>Registro diario de lo que hizo este equipo — vive en los datos del usuario, no junto al programa instalado.</translation>
    </message>
    <message>
        <source>Guardando…</source>
        <translation>Guardando…</translation>
    </message>
    <message>
        <source>Guardar ajustes</source>
        <translation>Guardar ajustes</translation>
    </message>
    <message>
        <source>Ajustes guardados.</source>
        <translation>Ajustes guardados.</translation>
    </message>
    <message>
        <source>Inicio</source>
        <translation>Inicio</translation>
    </message>
    <message>
        <source>Cómo arranca el agente en este equipo. Se aplica al momento, sin guardar.</source>
        <translation>Cómo arranca el agente en este equipo. Se aplica al momento, sin guardar.</translation>
    </message>
</context>
<context>
    <name>vireo::StartAtLoginCard</name>
    <message>
        <source>No se pudo cambiar el inicio automático.</source>
        <translation>No se pudo cambiar el inicio automático.</translation>
    </message>
    <message>
        <source>Iniciar con Windows</source>
        <translation>Iniciar con Windows</translation>
    </message>
    <message>
        <source>Iniciar al abrir la sesión</source>
        <translation>Iniciar al abrir la sesión</translation>
    </message>
    <message>
        <source>Al entrar en la sesión, el agente se abre en el área de notificación, sin mostrar la ventana.</source>
        <translation>Al entrar en la sesión, el agente se abre en el área de notificación, sin mostrar la ventana.</translation>
    </message>
</context>
<context>
    <name>vireo::TemplateFormCard</name>
    <message>
        <source>Este campo es obligatorio.</source>
        <translation>Este campo es obligatorio.</translation>
    </message>
    <message>
        <source>Nombre de la plantilla</source>
        <translation>Nombre de la plantilla</translation>
    </message>
    <message>
        <source>Tipo de documento</source>
        <translation>Tipo de documento</translation>
    </message>
    <message>
        <source>Ancho de papel</source>
        <translation>Ancho de papel</translation>
    </message>
    <message>
        <source>Ticket</source>
        <translation>Ticket</translation>
    </message>
    <message>
        <source>Resguardo</source>
        <translation>Resguardo</translation>
    </message>
    <message>
        <source>Cabecera 1 (negrita)</source>
        <translation>Cabecera 1 (negrita)</translation>
    </message>
    <message>
        <source>Cabecera 2</source>
        <translation>Cabecera 2</translation>
    </message>
    <message>
        <source>Pie 1</source>
        <translation>Pie 1</translation>
    </message>
    <message>
        <source>Pie 2 (negrita)</source>
        <translation>Pie 2 (negrita)</translation>
    </message>
    <message>
        <source>Guardando…</source>
        <translation>Guardando…</translation>
    </message>
    <message>
        <source>Guardar plantilla</source>
        <translation>Guardar plantilla</translation>
    </message>
</context>
<context>
    <name>vireo::TemplatePreviewSection</name>
    <message>
        <source>Vista previa no disponible: falta el runtime WebView2 de Windows. Suele venir ya instalado con Windows 10/11; si no, se instala junto con Microsoft Edge.</source>
        <translation>Vista previa no disponible: falta el runtime WebView2 de Windows. Suele venir ya instalado con Windows 10/11; si no, se instala junto con Microsoft Edge.</translation>
    </message>
    <message>
        <source>Vista previa no disponible todavía en este dispositivo. Guardar la plantilla y probar la impresión sí funcionan.</source>
        <translation>Vista previa no disponible todavía en este dispositivo. Guardar la plantilla y probar la impresión sí funcionan.</translation>
    </message>
    <message>
        <source>Prueba enviada a %1</source>
        <translation>Prueba enviada a %1</translation>
    </message>
    <message>
        <source>No se pudo confirmar el envío a %1 (%2)</source>
        <translation>No se pudo confirmar el envío a %1 (%2)</translation>
    </message>
    <message>
        <source>Ninguna (ancho de la plantilla)</source>
        <translation>Ninguna (ancho de la plantilla)</translation>
    </message>
    <message>
        <source>Impresora #%1</source>
        <translation>Impresora #%1</translation>
    </message>
    <message>
        <source>Vista previa · </source>
        <translation>Vista previa · </translation>
    </message>
    <message>
        <source>Enviando…</source>
        <translation>Enviando…</translation>
    </message>
    <message>
        <source>Imprimir prueba</source>
        <translation>Imprimir prueba</translation>
    </message>
    <message>
        <source>No se pudo generar la vista previa: </source>
        <translation>No se pudo generar la vista previa: </translation>
    </message>
    <message>
        <source>Guarda la plantilla para ver la vista previa real, generada por el TPV.</source>
        <translation>Guarda la plantilla para ver la vista previa real, generada por el TPV.</translation>
    </message>
    <message>
        <source>No se imprimió la prueba: la vista previa no se pudo poner al día.</source>
        <translation>No se imprimió la prueba: la vista previa no se pudo poner al día.</translation>
    </message>
</context>
<context>
    <name>vireo::TemplatesScreen</name>
    <message>
        <source>Plantilla "%1" guardada</source>
        <translation>Plantilla "%1" guardada</translation>
    </message>
    <message>
        <source>Plantillas de ticket</source>
        <translation>Plantillas de ticket</translation>
    </message>
    <message>
        <source>Cabeceras y pies. El TPV arma el ticket final con esta plantilla.</source>
        <translation>Cabeceras y pies. El TPV arma el ticket final con esta plantilla.</translation>
    </message>
    <message>
        <source>Todavía no hay una plantilla guardada. Completa los datos de abajo y toca "Guardar plantilla" — sin esto el TPV no puede emitir tickets.</source>
        <translation>Todavía no hay una plantilla guardada. Completa los datos de abajo y toca "Guardar plantilla" — sin esto el TPV no puede emitir tickets.</translation>
    </message>
</context>
<context>
    <name>vireo::TextPreviewWebview</name>
    <message>
        <source>Esta vista previa solo muestra el texto del ticket.</source>
        <translation>Esta vista previa solo muestra el texto del ticket.</translation>
    </message>
</context>
<context>
    <name>vireo::TextTicketPreview</name>
    <message>
        <source>Vista previa en texto: la vista completa necesita el visor web de Windows.</source>
        <translation>Vista previa en texto: la vista completa necesita el visor web de Windows.</translation>
    </message>
</context>
<context>
    <name>vireo::TrayController</name>
    <message>
        <source>Vireo — Agente de impresión</source>
        <translation>Vireo — Agente de impresión</translation>
    </message>
    <message>
        <source>Abrir</source>
        <translation>Abrir</translation>
    </message>
    <message>
        <source>Salir</source>
        <translation>Salir</translation>
    </message>
</context>
<context>
    <name>vireo::UpdateCheckCard</name>
    <message>
        <source>No se pudo comprobar si hay actualizaciones. Revisá la conexión e intentá de nuevo.</source>
        <translation>No se pudo comprobar si hay actualizaciones. Revisá la conexión e intentá de nuevo.</translation>
    </message>
    <message>
        <source>Ya tienes la última versión.</source>
        <translation>Ya tienes la última versión.</translation>
    </message>
    <message>
        <source>Buscar actualizaciones</source>
        <translation>Buscar actualizaciones</translation>
    </message>
    <message>
        <source>Buscando…</source>
        <translation>Buscando…</translation>
    </message>
    <message>
        <source>Buscar ahora</source>
        <translation>Buscar ahora</translation>
    </message>
</context>
<context>
    <name>vireo::UpdateController</name>
    <message>
        <source>Vireo se ha actualizado</source>
        <translation>Vireo se ha actualizado</translation>
    </message>
    <message>
        <source>La actualización no se completó</source>
        <translation>La actualización no se completó</translation>
    </message>
    <message>
        <source>Actualizado a la versión %1.</source>
        <translation>Actualizado a la versión %1.</translation>
    </message>
    <message>
        <source>La actualización a la versión %1 no se completó; sigue en marcha la versión %2.</source>
        <translation>La actualización a la versión %1 no se completó; sigue en marcha la versión %2.</translation>
    </message>
</context>
<context>
    <name>vireo::UpdateDialog</name>
    <message>
        <source>La descarga no pasó la verificación de integridad. Probá de nuevo.</source>
        <translation>La descarga no pasó la verificación de integridad. Probá de nuevo.</translation>
    </message>
    <message>
        <source>No se pudo instalar la actualización. Se puede reintentar más tarde.</source>
        <translation>No se pudo instalar la actualización. Se puede reintentar más tarde.</translation>
    </message>
    <message>
        <source>Actualización disponible — v%1</source>
        <translation>Actualización disponible — v%1</translation>
    </message>
    <message>
        <source>Hay una versión nueva del programa disponible.</source>
        <translation>Hay una versión nueva del programa disponible.</translation>
    </message>
    <message>
        <source>Más tarde</source>
        <translation>Más tarde</translation>
    </message>
    <message>
        <source>Actualizando…</source>
        <translation>Actualizando…</translation>
    </message>
    <message>
        <source>Actualizar ahora</source>
        <translation>Actualizar ahora</translation>
    </message>
    <message>
        <source>No se concedió el permiso que pidió el instalador, así que la actualización no se instaló. Toca "Actualizar ahora" y acepta el aviso de Windows; si no puedes, pide a quien administre este equipo que la instale.</source>
        <translation>No se concedió el permiso que pidió el instalador, así que la actualización no se instaló. Toca "Actualizar ahora" y acepta el aviso de Windows; si no puedes, pide a quien administre este equipo que la instale.</translation>
    </message>
</context>
<context>
    <name>vireo::WindowsBridgeCard</name>
    <message>
        <source>Puente de impresora USB</source>
        <translation>Puente de impresora USB</translation>
    </message>
    <message>
        <source>Actualizar lista</source>
        <translation>Actualizar lista</translation>
    </message>
    <message>
        <source>Para térmicas conectadas solo por USB, sin puerto de red propio: este equipo la sirve en su IP de la red local, puerto 9100 — igual que una impresora de red.</source>
        <translation>Para térmicas conectadas solo por USB, sin puerto de red propio: este equipo la sirve en su IP de la red local, puerto 9100 — igual que una impresora de red.</translation>
    </message>
    <message>
        <source>No se detectaron impresoras instaladas en Windows.</source>
        <translation>No se detectaron impresoras instaladas en Windows.</translation>
    </message>
    <message>
        <source>Empezar a compartir</source>
        <translation>Empezar a compartir</translation>
    </message>
    <message>
        <source>Sirviendo "%1"</source>
        <translation>Sirviendo "%1"</translation>
    </message>
    <message>
        <source>puerto %1</source>
        <translation>puerto %1</translation>
    </message>
    <message>
        <source>En %1 — usa esta dirección al añadir la impresora en el centro.</source>
        <translation>En %1 — usa esta dirección al añadir la impresora en el centro.</translation>
    </message>
    <message>
        <source>Detener</source>
        <translation>Detener</translation>
    </message>
    <message>
        <source>%1 — no acepta RAW</source>
        <translation>%1 — no acepta RAW</translation>
    </message>
    <message>
        <source>%1 — con controlador</source>
        <translation>%1 — con controlador</translation>
    </message>
    <message>
        <source>No se puede compartir: %1</source>
        <translation>No se puede compartir: %1</translation>
    </message>
    <message>
        <source>Nota: %1</source>
        <translation>Nota: %1</translation>
    </message>
    <message>
        <source>La impresora está en pausa en el sistema: reanúdala para que salgan los tickets.</source>
        <translation>La impresora está en pausa en el sistema: reanúdala para que salgan los tickets.</translation>
    </message>
    <message>
        <source>El sistema tiene la impresora sin conexión: comprueba que esté encendida y conectada por USB.</source>
        <translation>El sistema tiene la impresora sin conexión: comprueba que esté encendida y conectada por USB.</translation>
    </message>
    <message>
        <source>La impresora se ha quedado sin papel.</source>
        <translation>La impresora se ha quedado sin papel.</translation>
    </message>
    <message>
        <source>La impresora tiene la tapa abierta.</source>
        <translation>La impresora tiene la tapa abierta.</translation>
    </message>
    <message>
        <source>La impresora está en error: revísala.</source>
        <translation>La impresora está en error: revísala.</translation>
    </message>
    <message numerus="yes">
        <source>%n documentos en error en la cola del sistema: nada de lo que va detrás se imprime hasta que se borren o se reinicien.</source>
        <translation><numerusform>%n documento en error en la cola del sistema: nada de lo que va detrás se imprime hasta que se borre o se reinicie.</numerusform><numerusform>%n documentos en error en la cola del sistema: nada de lo que va detrás se imprime hasta que se borren o se reinicien.</numerusform></translation>
    </message>
    <message>
        <source>Esperando el permiso de Windows…</source>
        <translation>Esperando el permiso de Windows…</translation>
    </message>
    <message>
        <source>Permitir en el firewall</source>
        <translation>Permitir en el firewall</translation>
    </message>
    <message>
        <source>Windows no dio permiso y no se cambió nada. Hace falta aceptar su aviso con una cuenta de administrador de este equipo.</source>
        <translation>Windows no dio permiso y no se cambió nada. Hace falta aceptar su aviso con una cuenta de administrador de este equipo.</translation>
    </message>
    <message>
        <source>No se pudo añadir la regla en el firewall de Windows. Pide ayuda al técnico.</source>
        <translation>No se pudo añadir la regla en el firewall de Windows. Pide ayuda al técnico.</translation>
    </message>
    <message>
        <source>Se añadió la regla, pero el firewall sigue sin dejar pasar las conexiones: puede que lo impida una directiva de este equipo. Pide ayuda al técnico.</source>
        <translation>Se añadió la regla, pero el firewall sigue sin dejar pasar las conexiones: puede que lo impida una directiva de este equipo. Pide ayuda al técnico.</translation>
    </message>
    <message>
        <source>Windows pedirá permiso de administrador una vez.</source>
        <translation>Windows pedirá permiso de administrador una vez.</translation>
    </message>
    <message>
        <source>Otros equipos de la red no pueden llegar a esta impresora: el firewall de Windows tiene activado «Bloquear todas las conexiones entrantes» en esta red. Desactívalo en Seguridad de Windows, Firewall y protección de red.</source>
        <translation>Otros equipos de la red no pueden llegar a esta impresora: el firewall de Windows tiene activado «Bloquear todas las conexiones entrantes» en esta red. Desactívalo en Seguridad de Windows, Firewall y protección de red.</translation>
    </message>
    <message>
        <source>Otros equipos de la red no pueden llegar a esta impresora: Windows trata esta red como pública y su firewall no deja entrar conexiones. Márcala como red privada en Configuración, Red e Internet.</source>
        <translation>Otros equipos de la red no pueden llegar a esta impresora: Windows trata esta red como pública y su firewall no deja entrar conexiones. Márcala como red privada en Configuración, Red e Internet.</translation>
    </message>
    <message>
        <source>Otros equipos de la red no pueden llegar a esta impresora: el firewall de Windows bloquea las conexiones al puerto %1.</source>
        <translation>Otros equipos de la red no pueden llegar a esta impresora: el firewall de Windows bloquea las conexiones al puerto %1.</translation>
    </message>
    <message>
        <source>Buscando las impresoras instaladas…</source>
        <translation>Buscando las impresoras instaladas…</translation>
    </message>
</context>
<context>
    <name>vireo::WindowsBridgeController</name>
    <message>
        <source>error desconocido</source>
        <translation>error desconocido</translation>
    </message>
    <message>
        <source>puerto fuera de rango</source>
        <translation>puerto fuera de rango</translation>
    </message>
    <message>
        <source>No se pudo abrir el puerto %1: %2</source>
        <translation>No se pudo abrir el puerto %1: %2</translation>
    </message>
    <message>
        <source>No se pudo olvidar la impresora compartida: %1</source>
        <translation>No se pudo olvidar la impresora compartida: %1</translation>
    </message>
    <message>
        <source>No se pudo listar impresoras de Windows: %1</source>
        <translation>No se pudo listar impresoras de Windows: %1</translation>
    </message>
    <message>
        <source>Windows rechazó el último documento para "%1": no se imprimió. Comprueba que la impresora sigue instalada con ese nombre.</source>
        <translation>Windows rechazó el último documento para "%1": no se imprimió. Comprueba que la impresora sigue instalada con ese nombre.</translation>
    </message>
    <message>
        <source>No se volvió a compartir "%1": ya no está entre las impresoras instaladas. Elige la impresora y compártela de nuevo.</source>
        <translation>No se volvió a compartir "%1": ya no está entre las impresoras instaladas. Elige la impresora y compártela de nuevo.</translation>
    </message>
    <message>
        <source>Compartiendo, pero no se pudo recordar para el próximo arranque: %1</source>
        <translation>Compartiendo, pero no se pudo recordar para el próximo arranque: %1</translation>
    </message>
    <message>
        <source>el controlador de esta impresora no acepta datos directos (RAW): los tickets saldrían en blanco o con caracteres sin sentido. Instala el controlador del fabricante de la impresora o el controlador «Generic / Text Only» de Windows y vuelve a elegirla.</source>
        <translation>el controlador de esta impresora no acepta datos directos (RAW): los tickets saldrían en blanco o con caracteres sin sentido. Instala el controlador del fabricante de la impresora o el controlador «Generic / Text Only» de Windows y vuelve a elegirla.</translation>
    </message>
    <message>
        <source>esta cola de CUPS tiene un controlador propio; el agente le envía los tickets como datos directos (RAW), sin pasar por él, así que se imprimen igual.</source>
        <translation>esta cola de CUPS tiene un controlador propio; el agente le envía los tickets como datos directos (RAW), sin pasar por él, así que se imprimen igual.</translation>
    </message>
    <message>
        <source>No se puede compartir "%1": %2</source>
        <translation>No se puede compartir "%1": %2</translation>
    </message>
</context>
<context>
    <name>vireo::printers::MarginStepper</name>
    <message>
        <source>Medio milímetro menos</source>
        <translation>Medio milímetro menos</translation>
    </message>
    <message>
        <source>Medio milímetro más</source>
        <translation>Medio milímetro más</translation>
    </message>
</context>
<context>
    <name>vireo::printers::NumberField</name>
    <message>
        <source>Entre %1 y %2</source>
        <translation>Entre %1 y %2</translation>
    </message>
</context>
</TS>
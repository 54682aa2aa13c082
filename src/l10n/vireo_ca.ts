<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="ca" sourcelanguage="es">
<context>
    <name>ApiClient</name>
    <message>
        <source>No se pudo contactar con el TPV.</source>
        <translation>No s'ha pogut contactar amb el TPV.</translation>
    </message>
    <message>
        <source>No se pudo contactar con el TPV (tiempo agotado).</source>
        <translation>No s'ha pogut contactar amb el TPV (temps esgotat).</translation>
    </message>
    <message>
        <source>El TPV respondió con una redirección a otra dirección; por seguridad no se sigue. Revisa la dirección del TPV.</source>
        <translation>El TPV ha respost amb una redirecció a una altra adreça; per seguretat no se segueix. Revisa l'adreça del TPV.</translation>
    </message>
    <message>
        <source>La respuesta del TPV es demasiado grande; se descarta.</source>
        <translation>La resposta del TPV és massa gran; es descarta.</translation>
    </message>
    <message>
        <source>Error desconocido.</source>
        <translation>Error desconegut.</translation>
    </message>
</context>
<context>
    <name>AppShell</name>
    <message>
        <source>Panel</source>
        <translation>Panell</translation>
    </message>
    <message>
        <source>Impresoras</source>
        <translation>Impressores</translation>
    </message>
    <message>
        <source>Plantillas</source>
        <translation>Plantilles</translation>
    </message>
    <message>
        <source>Actividad</source>
        <translation>Activitat</translation>
    </message>
    <message>
        <source>Ajustes</source>
        <translation>Configuració</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Usa --help para ver las órdenes.</source>
        <translation>Fes servir --help per veure les ordres.</translation>
    </message>
    <message>
        <source>Hay un agente en marcha, pero no respondió a la orden.</source>
        <translation>Hi ha un agent en marxa, però no ha respost a l'ordre.</translation>
    </message>
    <message>
        <source>Falta el nombre del equipo después de --name.</source>
        <translation>Falta el nom de l'equip després de --name.</translation>
    </message>
    <message>
        <source>Opción desconocida: %1</source>
        <translation>Opció desconeguda: %1</translation>
    </message>
    <message>
        <source>Se indicó más de una orden; indica solo una.</source>
        <translation>S'ha indicat més d'una ordre; indica'n només una.</translation>
    </message>
    <message>
        <source>--pair necesita la URL del TPV y el código de vinculación.</source>
        <translation>--pair necessita l'URL del TPV i el codi de vinculació.</translation>
    </message>
    <message>
        <source>--diagnostics necesita el archivo que se creará.</source>
        <translation>--diagnostics necessita el fitxer que es crearà.</translation>
    </message>
    <message>
        <source>--name solo acompaña a --pair.</source>
        <translation>--name només acompanya --pair.</translation>
    </message>
    <message>
        <source>--json solo acompaña a --status.</source>
        <translation>--json només acompanya --status.</translation>
    </message>
    <message>
        <source>La URL del TPV no es válida; empieza por http:// o https://.</source>
        <translation>L'URL del TPV no és vàlida; comença per http:// o https://.</translation>
    </message>
    <message>
        <source>El código de vinculación no es válido.</source>
        <translation>El codi de vinculació no és vàlid.</translation>
    </message>
    <message>
        <source>El nombre del equipo debe tener entre 1 y %1 caracteres.</source>
        <translation>El nom de l'equip ha de tenir entre 1 i %1 caràcters.</translation>
    </message>
    <message>
        <source>Uso: vireo-agent [orden]</source>
        <translation>Ús: vireo-agent [ordre]</translation>
    </message>
    <message>
        <source>Sin orden, arranca el agente con su ventana. Si el agente ya está en marcha, la orden la ejecuta él.</source>
        <translation>Sense ordre, arrenca l'agent amb la seva finestra. Si l'agent ja està en marxa, és ell qui executa l'ordre.</translation>
    </message>
    <message>
        <source>Muestra la ventana del agente en marcha (o lo arranca).</source>
        <translation>Mostra la finestra de l'agent en marxa (o l'arrenca).</translation>
    </message>
    <message>
        <source>Arranca en el área de notificación, sin mostrar la ventana.</source>
        <translation>Arrenca a l'àrea de notificació, sense mostrar la finestra.</translation>
    </message>
    <message>
        <source>Vincula este equipo con el TPV con un código de un solo uso.</source>
        <translation>Vincula aquest equip amb el TPV amb un codi d'un sol ús.</translation>
    </message>
    <message>
        <source>Desvincula este equipo del TPV.</source>
        <translation>Desvincula aquest equip del TPV.</translation>
    </message>
    <message>
        <source>Estado de la sesión, impresoras, trabajo pendiente y último trabajo.</source>
        <translation>Estat de la sessió, impressores, treball pendent i darrer treball.</translation>
    </message>
    <message>
        <source>Crea un zip de diagnóstico (registros, actividad, estado).</source>
        <translation>Crea un zip de diagnòstic (registres, activitat, estat).</translation>
    </message>
    <message>
        <source>Muestra la versión.</source>
        <translation>Mostra la versió.</translation>
    </message>
    <message>
        <source>Muestra esta ayuda.</source>
        <translation>Mostra aquesta ajuda.</translation>
    </message>
    <message>
        <source>Códigos de salida: 0 correcto, 1 otro fallo, 2 argumentos no válidos, 3 vinculación rechazada, 4 TPV inaccesible, 5 almacén seguro no disponible, 6 equipo sin vincular, 7 equipo ya vinculado, 8 el agente en marcha no responde.</source>
        <translation>Codis de sortida: 0 correcte, 1 una altra fallada, 2 arguments no vàlids, 3 vinculació rebutjada, 4 TPV inaccessible, 5 magatzem segur no disponible, 6 equip sense vincular, 7 equip ja vinculat, 8 l'agent en marxa no respon.</translation>
    </message>
    <message>
        <source>Cierra el agente en marcha y espera a que termine.</source>
        <translation>Tanca l'agent en marxa i espera que acabi.</translation>
    </message>
    <message>
        <source>--firewall-allow necesita el puerto compartido (de 1 a 65535).</source>
        <translation>--firewall-allow necessita el port compartit (de l'1 al 65535).</translation>
    </message>
    <message>
        <source>Windows, como administrador: deja que la red local llegue a la impresora compartida.</source>
        <translation>Windows, com a administrador: deixa que la xarxa local arribi a la impressora compartida.</translation>
    </message>
    <message>
        <source>No se pudo permitir el puerto %1 en el firewall: %2</source>
        <translation>No s'ha pogut permetre el port %1 al tallafoc: %2</translation>
    </message>
    <message>
        <source>Regla añadida: "%1".</source>
        <translation>Regla afegida: "%1".</translation>
    </message>
</context>
<context>
    <name>ConfigWrite</name>
    <message>
        <source>Otro equipo cambió la configuración. Se recargó — revisa y guarda de nuevo.</source>
        <translation>Un altre equip ha canviat la configuració. S'ha recarregat — revisa-ho i desa de nou.</translation>
    </message>
    <message>
        <source>La configuración cambió en el TPV; se descartaron los cambios sin guardar.</source>
        <translation>La configuració ha canviat al TPV; s'han descartat els canvis sense desar.</translation>
    </message>
</context>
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
    <name>SessionController</name>
    <message>
        <source>El TPV respondió con una dirección sin cifrar (http) aunque se indicó https; no se guarda la vinculación. Revisa la dirección del TPV.</source>
        <translation>El TPV ha respost amb una adreça sense xifrar (http) tot i que s'havia indicat https; no es desa la vinculació. Revisa l'adreça del TPV.</translation>
    </message>
    <message>
        <source>La configuración recibida del TPV no es válida (%1).</source>
        <translation>La configuració rebuda del TPV no és vàlida (%1).</translation>
    </message>
    <message>
        <source>La respuesta del TPV a la vinculación no es válida (%1).</source>
        <translation>La resposta del TPV a la vinculació no és vàlida (%1).</translation>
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
    <message>
        <source>Lista</source>
        <translation>A punt</translation>
    </message>
    <message>
        <source>Poco papel</source>
        <translation>Poc paper</translation>
    </message>
    <message>
        <source>Sin papel</source>
        <translation>Sense paper</translation>
    </message>
    <message>
        <source>Tapa abierta</source>
        <translation>Tapa oberta</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>No responde</source>
        <translation>No respon</translation>
    </message>
    <message>
        <source>Sin estado</source>
        <translation>Sense estat</translation>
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
        <translation>No s'ha pogut enviar la prova: %1</translation>
    </message>
    <message>
        <source>Prueba enviada a %1</source>
        <translation>Prova enviada a %1</translation>
    </message>
</context>
<context>
    <name>vireo::ActivityScreen</name>
    <message>
        <source>Página %1 de %2</source>
        <translation>Pàgina %1 de %2</translation>
    </message>
    <message>
        <source>Actividad</source>
        <translation>Activitat</translation>
    </message>
    <message>
        <source>Trabajos vistos por este equipo desde que se inició. El TPV no expone un histórico completo del centro.</source>
        <translation>Treballs vistos per aquest equip des que es va iniciar. El TPV no exposa un històric complet del centre.</translation>
    </message>
    <message>
        <source>Todos</source>
        <translation>Tots</translation>
    </message>
    <message>
        <source>Enviados</source>
        <translation>Enviats</translation>
    </message>
    <message>
        <source>Fallidos</source>
        <translation>Fallits</translation>
    </message>
    <message>
        <source>Inciertos</source>
        <translation>Incerts</translation>
    </message>
    <message>
        <source>Sin actividad todavía.</source>
        <translation>Encara no hi ha activitat.</translation>
    </message>
    <message>
        <source>Anterior</source>
        <translation>Anterior</translation>
    </message>
    <message>
        <source>Siguiente</source>
        <translation>Següent</translation>
    </message>
</context>
<context>
    <name>vireo::ActivityTable</name>
    <message>
        <source>ESTADO</source>
        <translation>ESTAT</translation>
    </message>
    <message>
        <source>IMPRESORA</source>
        <translation>IMPRESSORA</translation>
    </message>
    <message>
        <source>ACCIÓN</source>
        <translation>ACCIÓ</translation>
    </message>
    <message>
        <source>COPIAS</source>
        <translation>CÒPIES</translation>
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
        <translation>vinculat i a punt</translation>
    </message>
    <message>
        <source>sin vincular</source>
        <translation>sense vincular</translation>
    </message>
    <message>
        <source>vinculando</source>
        <translation>vinculant</translation>
    </message>
    <message>
        <source>sin vincular (falló la vinculación)</source>
        <translation>sense vincular (ha fallat la vinculació)</translation>
    </message>
    <message>
        <source>cargando la configuración</source>
        <translation>carregant la configuració</translation>
    </message>
    <message>
        <source>sin configuración (error)</source>
        <translation>sense configuració (error)</translation>
    </message>
    <message>
        <source>arrancando</source>
        <translation>arrencant</translation>
    </message>
    <message>
        <source>impreso</source>
        <translation>imprès</translation>
    </message>
    <message>
        <source>fallido</source>
        <translation>fallit</translation>
    </message>
    <message>
        <source>incierto</source>
        <translation>incert</translation>
    </message>
    <message>
        <source>reservado</source>
        <translation>reservat</translation>
    </message>
    <message>
        <source>iniciado</source>
        <translation>iniciat</translation>
    </message>
    <message>
        <source>resultado conocido</source>
        <translation>resultat conegut</translation>
    </message>
    <message>
        <source>No se pudo crear el diagnóstico: %1</source>
        <translation>No s'ha pogut crear el diagnòstic: %1</translation>
    </message>
    <message>
        <source>Diagnóstico guardado en %1</source>
        <translation>Diagnòstic desat a %1</translation>
    </message>
    <message>
        <source>Esta orden no la ejecuta el agente.</source>
        <translation>Aquesta ordre no l'executa l'agent.</translation>
    </message>
    <message>
        <source>No se puede vincular: el almacén seguro del sistema no está disponible.</source>
        <translation>No es pot vincular: el magatzem segur del sistema no està disponible.</translation>
    </message>
    <message>
        <source>Este equipo ya está vinculado con %1. Desvincúlalo antes (--unpair).</source>
        <translation>Aquest equip ja està vinculat amb %1. Desvincula'l abans (--unpair).</translation>
    </message>
    <message>
        <source>El agente está ocupado; inténtalo de nuevo.</source>
        <translation>L'agent està ocupat; torna-ho a provar.</translation>
    </message>
    <message>
        <source>Equipo vinculado con «%1» como «%2».</source>
        <translation>Equip vinculat amb «%1» com a «%2».</translation>
    </message>
    <message>
        <source>El TPV rechazó la vinculación: %1</source>
        <translation>El TPV ha rebutjat la vinculació: %1</translation>
    </message>
    <message>
        <source>No se pudo vincular: %1</source>
        <translation>No s'ha pogut vincular: %1</translation>
    </message>
    <message>
        <source>No se puede desvincular: el almacén seguro del sistema no está disponible.</source>
        <translation>No es pot desvincular: el magatzem segur del sistema no està disponible.</translation>
    </message>
    <message>
        <source>Este equipo no está vinculado.</source>
        <translation>Aquest equip no està vinculat.</translation>
    </message>
    <message>
        <source>Equipo desvinculado de %1.</source>
        <translation>Equip desvinculat de %1.</translation>
    </message>
    <message>
        <source>Estado: %1</source>
        <translation>Estat: %1</translation>
    </message>
    <message>
        <source>TPV: %1</source>
        <translation>TPV: %1</translation>
    </message>
    <message>
        <source>Centro: %1</source>
        <translation>Centre: %1</translation>
    </message>
    <message>
        <source>Equipo: %1</source>
        <translation>Equip: %1</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Error: %1</translation>
    </message>
    <message>
        <source>Impresoras: ninguna conocida</source>
        <translation>Impressores: cap de coneguda</translation>
    </message>
    <message>
        <source>Impresoras:</source>
        <translation>Impressores:</translation>
    </message>
    <message>
        <source>Trabajo pendiente: ninguno</source>
        <translation>Treball pendent: cap</translation>
    </message>
    <message>
        <source>Trabajo pendiente: no se pudo leer (%1)</source>
        <translation>Treball pendent: no s'ha pogut llegir (%1)</translation>
    </message>
    <message>
        <source>Trabajo pendiente: %1 (%2)</source>
        <translation>Treball pendent: %1 (%2)</translation>
    </message>
    <message>
        <source>Último trabajo: ninguno</source>
        <translation>Darrer treball: cap</translation>
    </message>
    <message>
        <source>Último trabajo: %1 en %2, %3 (%4)</source>
        <translation>Darrer treball: %1 a %2, %3 (%4)</translation>
    </message>
    <message>
        <source>Versión: %1</source>
        <translation>Versió: %1</translation>
    </message>
    <message>
        <source>Sin respuesta del TPV en %1: %2</source>
        <translation>Sense resposta del TPV a %1: %2</translation>
    </message>
    <message>
        <source>lista</source>
        <translation>a punt</translation>
    </message>
    <message>
        <source>poco papel</source>
        <translation>poc paper</translation>
    </message>
    <message>
        <source>sin papel</source>
        <translation>sense paper</translation>
    </message>
    <message>
        <source>tapa abierta</source>
        <translation>tapa oberta</translation>
    </message>
    <message>
        <source>en error</source>
        <translation>en error</translation>
    </message>
    <message>
        <source>no responde</source>
        <translation>no respon</translation>
    </message>
    <message>
        <source>no da su estado</source>
        <translation>no dona el seu estat</translation>
    </message>
    <message>
        <source>sin comprobar</source>
        <translation>sense comprovar</translation>
    </message>
    <message>
        <source>Impresoras (de la última configuración cargada, %1; sin comprobar):</source>
        <translation>Impressores (de l'última configuració carregada, %1; sense comprovar):</translation>
    </message>
    <message>
        <source>desactivada</source>
        <translation>desactivada</translation>
    </message>
    <message>
        <source>Impresora USB compartida: ninguna</source>
        <translation>Impressora USB compartida: cap</translation>
    </message>
    <message>
        <source>%1 en el puerto %2</source>
        <translation>%1 al port %2</translation>
    </message>
    <message>
        <source>(ninguna)</source>
        <translation>(cap)</translation>
    </message>
    <message>
        <source>compartiendo</source>
        <translation>compartint</translation>
    </message>
    <message>
        <source>sin compartir: el agente no está en marcha</source>
        <translation>sense compartir: l'agent no està en marxa</translation>
    </message>
    <message>
        <source>sin compartir: %1</source>
        <translation>sense compartir: %1</translation>
    </message>
    <message>
        <source>sin compartir</source>
        <translation>sense compartir</translation>
    </message>
    <message>
        <source>Impresora USB compartida: %1 · %2</source>
        <translation>Impressora USB compartida: %1 · %2</translation>
    </message>
    <message>
        <source>Configuración del TPV: generación %1, admite agentes desde la versión %2</source>
        <translation>Configuració del TPV: generació %1, admet agents des de la versió %2</translation>
    </message>
    <message>
        <source>Versión: %1 (se presenta al TPV como %2)</source>
        <translation>Versió: %1 (es presenta al TPV com a %2)</translation>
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
        <translation><numerusform>%n document en error a la cua del sistema: no s'imprimeix res del que va darrere fins que s'esborri o es reiniciï.</numerusform><numerusform>%n documents en error a la cua del sistema: no s'imprimeix res del que va darrere fins que s'esborrin o es reiniciïn.</numerusform></translation>
    </message>
    <message>
        <source>El firewall de Windows no deja que otros equipos lleguen al puerto %1; como administrador, vireo-agent --firewall-allow %1 lo permite.</source>
        <translation>El tallafoc de Windows no deixa que altres equips arribin al port %1; com a administrador, vireo-agent --firewall-allow %1 ho permet.</translation>
    </message>
    <message>
        <source>El firewall de Windows bloquea todas las conexiones entrantes en esta red: otros equipos no llegan a la impresora.</source>
        <translation>El tallafoc de Windows bloqueja totes les connexions entrants en aquesta xarxa: altres equips no arriben a la impressora.</translation>
    </message>
    <message>
        <source>Windows trata esta red como pública y su firewall no deja que otros equipos lleguen a la impresora.</source>
        <translation>Windows tracta aquesta xarxa com a pública i el seu tallafoc no deixa que altres equips arribin a la impressora.</translation>
    </message>
</context>
<context>
    <name>vireo::AppShell</name>
    <message>
        <source>CENTRO</source>
        <translation>CENTRE</translation>
    </message>
    <message>
        <source>EQUIPO</source>
        <translation>EQUIP</translation>
    </message>
    <message>
        <source>Conectado</source>
        <translation>Connectat</translation>
    </message>
    <message>
        <source>Sin conexión</source>
        <translation>Sense connexió</translation>
    </message>
    <message>
        <source>Escritorio</source>
        <translation>Escriptori</translation>
    </message>
    <message>
        <source>Desvincular equipo</source>
        <translation>Desvincular l'equip</translation>
    </message>
    <message>
        <source>Más opciones</source>
        <translation>Més opcions</translation>
    </message>
</context>
<context>
    <name>vireo::BrandHeader</name>
    <message>
        <source>AGENTE DE IMPRESIÓN</source>
        <translation>AGENT D'IMPRESSIÓ</translation>
    </message>
</context>
<context>
    <name>vireo::ConfigErrorScreen</name>
    <message>
        <source>No se pudo cargar la configuración</source>
        <translation>No s'ha pogut carregar la configuració</translation>
    </message>
    <message>
        <source>Error desconocido.</source>
        <translation>Error desconegut.</translation>
    </message>
    <message>
        <source>Reintentar</source>
        <translation>Tornar-ho a provar</translation>
    </message>
    <message>
        <source>Se volverá a intentar automáticamente a las %1.</source>
        <translation>Es tornarà a provar automàticament a les %1.</translation>
    </message>
    <message>
        <source>TPV: %1</source>
        <translation>TPV: %1</translation>
    </message>
    <message>
        <source>Desvincular equipo</source>
        <translation>Desvincular l'equip</translation>
    </message>
</context>
<context>
    <name>vireo::DashboardActivityCard</name>
    <message>
        <source>Actividad reciente</source>
        <translation>Activitat recent</translation>
    </message>
    <message>
        <source>Ver todo</source>
        <translation>Veure tot</translation>
    </message>
    <message>
        <source>Sin actividad todavía.</source>
        <translation>Encara no hi ha activitat.</translation>
    </message>
</context>
<context>
    <name>vireo::DashboardPrintersCard</name>
    <message>
        <source>Impresoras</source>
        <translation>Impressores</translation>
    </message>
    <message>
        <source>Gestionar</source>
        <translation>Gestionar</translation>
    </message>
    <message>
        <source>Sin impresoras configuradas todavía.</source>
        <translation>Encara no hi ha impressores configurades.</translation>
    </message>
    <message>
        <source>Probar</source>
        <translation>Provar</translation>
    </message>
</context>
<context>
    <name>vireo::DashboardScreen</name>
    <message>
        <source>Panel</source>
        <translation>Panell</translation>
    </message>
    <message>
        <source>Resumen del centro y estado de impresión en tiempo real.</source>
        <translation>Resum del centre i estat d'impressió en temps real.</translation>
    </message>
    <message>
        <source>CONEXIÓN TPV</source>
        <translation>CONNEXIÓ TPV</translation>
    </message>
    <message>
        <source>IMPRESORAS ACTIVAS</source>
        <translation>IMPRESSORES ACTIVES</translation>
    </message>
    <message>
        <source>IMPRIMIENDO AHORA</source>
        <translation>IMPRIMINT ARA</translation>
    </message>
    <message>
        <source>Conectado</source>
        <translation>Connectat</translation>
    </message>
    <message>
        <source>Sin conexión</source>
        <translation>Sense connexió</translation>
    </message>
    <message>
        <source>HOY</source>
        <translation>AVUI</translation>
    </message>
    <message numerus="yes">
        <source>%n trabajos</source>
        <translation><numerusform>%n treball</numerusform><numerusform>%n treballs</numerusform></translation>
    </message>
    <message numerus="yes">
        <source>%n enviados</source>
        <translation><numerusform>%n enviat</numerusform><numerusform>%n enviats</numerusform></translation>
    </message>
    <message numerus="yes">
        <source>%n inciertos</source>
        <translation><numerusform>%n incert</numerusform><numerusform>%n incerts</numerusform></translation>
    </message>
    <message numerus="yes">
        <source>%n fallidos</source>
        <translation><numerusform>%n fallit</numerusform><numerusform>%n fallits</numerusform></translation>
    </message>
</context>
<context>
    <name>vireo::EnginePreviewWebview</name>
    <message>
        <source>La vista previa ya está cerrada.</source>
        <translation>La vista prèvia ja està tancada.</translation>
    </message>
    <message>
        <source>Este equipo no tiene el motor de la vista previa.</source>
        <translation>Aquest equip no té el motor de la vista prèvia.</translation>
    </message>
    <message>
        <source>No se pudo dibujar la vista previa.</source>
        <translation>No s'ha pogut dibuixar la vista prèvia.</translation>
    </message>
    <message>
        <source>No se pudo iniciar el motor de la vista previa (%1).</source>
        <translation>No s'ha pogut iniciar el motor de la vista prèvia (%1).</translation>
    </message>
    <message>
        <source>El motor de la vista previa se cerró al iniciarse.</source>
        <translation>El motor de la vista prèvia s'ha tancat en iniciar-se.</translation>
    </message>
    <message>
        <source>El motor de la vista previa se cerró al iniciarse (código %1).</source>
        <translation>El motor de la vista prèvia s'ha tancat en iniciar-se (codi %1).</translation>
    </message>
    <message>
        <source>El motor de la vista previa se cerró inesperadamente.</source>
        <translation>El motor de la vista prèvia s'ha tancat inesperadament.</translation>
    </message>
    <message>
        <source>El motor de la vista previa no respondió a tiempo.</source>
        <translation>El motor de la vista prèvia no ha respost a temps.</translation>
    </message>
    <message>
        <source>Este equipo no tiene el runtime de la vista previa.</source>
        <translation>Aquest equip no té el runtime de la vista prèvia.</translation>
    </message>
    <message>
        <source>El motor de la vista previa no está disponible en este equipo.</source>
        <translation>El motor de la vista prèvia no està disponible en aquest equip.</translation>
    </message>
</context>
<context>
    <name>vireo::FailureAlerts</name>
    <message>
        <source>no responde</source>
        <translation>no respon</translation>
    </message>
    <message>
        <source>se cortó al imprimir</source>
        <translation>s'ha tallat en imprimir</translation>
    </message>
    <message>
        <source>no se pudo guardar el trabajo</source>
        <translation>no s'ha pogut desar el treball</translation>
    </message>
    <message>
        <source>datos de impresión no válidos</source>
        <translation>dades d'impressió no vàlides</translation>
    </message>
    <message>
        <source>puede que no haya impreso</source>
        <translation>potser no ha imprès</translation>
    </message>
    <message>
        <source>no imprimió</source>
        <translation>no ha imprès</translation>
    </message>
    <message>
        <source>La impresora no responde: comprueba que esté encendida y conectada. El ticket no se imprimió.</source>
        <translation>La impressora no respon: comprova que estigui encesa i connectada. El tiquet no s'ha imprès.</translation>
    </message>
    <message>
        <source>La impresora dejó de recibir el ticket a medias: comprueba si salió entero.</source>
        <translation>La impressora ha deixat de rebre el tiquet a mitges: comprova si ha sortit sencer.</translation>
    </message>
    <message>
        <source>Este equipo no pudo guardar el trabajo en el disco, así que no lo envió a la impresora.</source>
        <translation>Aquest equip no ha pogut desar el treball al disc, així que no l'ha enviat a la impressora.</translation>
    </message>
    <message>
        <source>El trabajo o la impresora tienen datos no válidos (copias o puerto). El ticket no se imprimió.</source>
        <translation>El treball o la impressora tenen dades no vàlides (còpies o port). El tiquet no s'ha imprès.</translation>
    </message>
    <message>
        <source>No se sabe si el ticket se imprimió: compruébalo en la impresora.</source>
        <translation>No se sap si el tiquet s'ha imprès: comprova-ho a la impressora.</translation>
    </message>
    <message>
        <source>El ticket no se imprimió.</source>
        <translation>El tiquet no s'ha imprès.</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Puede que no se haya impreso en %1</source>
        <translation>Potser no s'ha imprès a %1</translation>
    </message>
    <message>
        <source>No se pudo imprimir en %1</source>
        <translation>No s'ha pogut imprimir a %1</translation>
    </message>
</context>
<context>
    <name>vireo::FallbackPreviewWebview</name>
    <message>
        <source>Vista previa no disponible: falta el runtime WebView2 de Windows. Suele venir ya instalado con Windows 10/11; si no, se instala junto con Microsoft Edge.</source>
        <translation>Vista prèvia no disponible: falta el runtime WebView2 de Windows. Sol venir ja instal·lat amb Windows 10/11; si no, s'instal·la juntament amb Microsoft Edge.</translation>
    </message>
    <message>
        <source>El motor de la vista previa no respondió: se muestra el texto del ticket. Se volverá a intentar al actualizar la vista previa.</source>
        <translation>El motor de la vista prèvia no ha respost: es mostra el text del tiquet. Es tornarà a provar en actualitzar la vista prèvia.</translation>
    </message>
    <message>
        <source>La vista previa ya está cerrada.</source>
        <translation>La vista prèvia ja està tancada.</translation>
    </message>
</context>
<context>
    <name>vireo::LogsFolderCard</name>
    <message>
        <source>No se pudo abrir la carpeta.</source>
        <translation>No s'ha pogut obrir la carpeta.</translation>
    </message>
    <message>
        <source>Carpeta de registros</source>
        <translation>Carpeta de registres</translation>
    </message>
    <message>
        <source>Resolviendo…</source>
        <translation>Resolent…</translation>
    </message>
    <message>
        <source>Abriendo…</source>
        <translation>Obrint…</translation>
    </message>
    <message>
        <source>Abrir carpeta</source>
        <translation>Obrir la carpeta</translation>
    </message>
    <message>
        <source>Exportar diagnóstico</source>
        <translation>Exportar el diagnòstic</translation>
    </message>
    <message>
        <source>Archivo zip (*.zip)</source>
        <translation>Fitxer zip (*.zip)</translation>
    </message>
    <message>
        <source>No se pudo exportar el diagnóstico: %1</source>
        <translation>No s'ha pogut exportar el diagnòstic: %1</translation>
    </message>
    <message>
        <source>Diagnóstico guardado en %1</source>
        <translation>Diagnòstic desat a %1</translation>
    </message>
    <message>
        <source>Exportando…</source>
        <translation>Exportant…</translation>
    </message>
</context>
<context>
    <name>vireo::NetworkScanDialog</name>
    <message>
        <source>Agregar</source>
        <translation>Afegir</translation>
    </message>
    <message>
        <source>Dispositivos en la red</source>
        <translation>Dispositius a la xarxa</translation>
    </message>
    <message>
        <source>Buscando impresoras en la red local… puede tardar unos segundos.</source>
        <translation>Cercant impressores a la xarxa local… pot trigar uns segons.</translation>
    </message>
    <message>
        <source>Ningún dispositivo encontrado</source>
        <translation>Cap dispositiu trobat</translation>
    </message>
    <message>
        <source>1 dispositivo encontrado</source>
        <translation>1 dispositiu trobat</translation>
    </message>
    <message>
        <source>%1 dispositivos encontrados</source>
        <translation>%1 dispositius trobats</translation>
    </message>
    <message>
        <source>No se encontró ningún dispositivo. Probá agregarla manualmente con su IP y puerto.</source>
        <translation>No s'ha trobat cap dispositiu. Prova d'afegir-la manualment amb la IP i el port.</translation>
    </message>
    <message>
        <source>¿No aparece la que buscás? Se puede agregar igual con "Añadir impresora" y su IP a mano.</source>
        <translation>No apareix la que busques? Es pot afegir igualment amb "Afegir impressora" i la IP a mà.</translation>
    </message>
    <message>
        <source>Cerrar</source>
        <translation>Tancar</translation>
    </message>
    <message>
        <source>Este equipo no está conectado a ninguna red local privada.</source>
        <translation>Aquest equip no està connectat a cap xarxa local privada.</translation>
    </message>
    <message>
        <source>Redes buscadas: %1</source>
        <translation>Xarxes cercades: %1</translation>
    </message>
    <message>
        <source>Ya añadida</source>
        <translation>Ja afegida</translation>
    </message>
    <message>
        <source>Impresora</source>
        <translation>Impressora</translation>
    </message>
</context>
<context>
    <name>vireo::PairingScreen</name>
    <message>
        <source>Vincula este equipo</source>
        <translation>Vincula aquest equip</translation>
    </message>
    <message>
        <source>Introduce la URL del TPV y el código de un solo uso generado allí.</source>
        <translation>Introdueix la URL del TPV i el codi d'un sol ús generat allà.</translation>
    </message>
    <message>
        <source>URL del TPV</source>
        <translation>URL del TPV</translation>
    </message>
    <message>
        <source>https://tpv.mirestaurante.es</source>
        <translation>https://tpv.elmeurestaurant.cat</translation>
    </message>
    <message>
        <source>Código de vinculación</source>
        <translation>Codi de vinculació</translation>
    </message>
    <message>
        <source>Nombre de este equipo</source>
        <translation>Nom d'aquest equip</translation>
    </message>
    <message>
        <source>Ej. Caja 1, Barra…</source>
        <translation>Ex. Caixa 1, Barra…</translation>
    </message>
    <message>
        <source>Vincular equipo</source>
        <translation>Vincular l'equip</translation>
    </message>
    <message>
        <source>Vinculando con el centro…</source>
        <translation>Vinculant amb el centre…</translation>
    </message>
    <message>
        <source>Confirmando credencial del agente</source>
        <translation>Confirmant credencial de l'agent</translation>
    </message>
    <message>
        <source>Equipo vinculado</source>
        <translation>Equip vinculat</translation>
    </message>
    <message>
        <source>Cargando impresoras y plantillas…</source>
        <translation>Carregant impressores i plantilles…</translation>
    </message>
    <message>
        <source>El TPV ya no reconoce este equipo. Vincúlalo de nuevo con un código nuevo.</source>
        <translation>El TPV ja no reconeix aquest equip. Torna a vincular-lo amb un codi nou.</translation>
    </message>
</context>
<context>
    <name>vireo::PreviewWebview</name>
    <message>
        <source>Esta vista previa no muestra el texto del ticket.</source>
        <translation>Aquesta vista prèvia no mostra el text del tiquet.</translation>
    </message>
</context>
<context>
    <name>vireo::PrintPolicyCard</name>
    <message>
        <source>Sin predeterminada</source>
        <translation>Sense predeterminada</translation>
    </message>
    <message>
        <source>Usar predeterminada</source>
        <translation>Fer servir la predeterminada</translation>
    </message>
    <message>
        <source>Impresoras</source>
        <translation>Impressores</translation>
    </message>
    <message>
        <source>Impresora predeterminada</source>
        <translation>Impressora predeterminada</translation>
    </message>
    <message>
        <source>Se usa para cualquier caja sin una asignación propia más abajo.</source>
        <translation>S'utilitza per a qualsevol caixa sense una assignació pròpia més avall.</translation>
    </message>
    <message>
        <source>Todavía no hay impresoras activas. Añade una primero en "Impresoras".</source>
        <translation>Encara no hi ha impressores actives. Afegeix-ne una primer a "Impressores".</translation>
    </message>
    <message>
        <source>Canal por defecto</source>
        <translation>Canal per defecte</translation>
    </message>
    <message>
        <source>Imprimir en papel</source>
        <translation>Imprimir en paper</translation>
    </message>
    <message>
        <source>Impresora por caja</source>
        <translation>Impressora per caixa</translation>
    </message>
    <message>
        <source>Solo hace falta para las cajas que necesitan una impresora distinta a la predeterminada.</source>
        <translation>Només cal per a les caixes que necessiten una impressora diferent de la predeterminada.</translation>
    </message>
    <message>
        <source>Este centro no tiene cajas configuradas.</source>
        <translation>Aquest centre no té caixes configurades.</translation>
    </message>
    <message>
        <source>Cajón y tickets</source>
        <translation>Calaix i tiquets</translation>
    </message>
    <message>
        <source>Abrir cajón al pagar en efectivo</source>
        <translation>Obrir el calaix en pagar en efectiu</translation>
    </message>
    <message>
        <source>Abrir cajón al pagar con tarjeta</source>
        <translation>Obrir el calaix en pagar amb targeta</translation>
    </message>
    <message>
        <source>Tickets parciales</source>
        <translation>Tiquets parcials</translation>
    </message>
    <message>
        <source>Siempre imprimir</source>
        <translation>Imprimir sempre</translation>
    </message>
    <message>
        <source>El TPV preguntará al cobrar</source>
        <translation>El TPV ho preguntarà en cobrar</translation>
    </message>
    <message>
        <source>Nunca imprimir</source>
        <translation>No imprimir mai</translation>
    </message>
    <message>
        <source>Idioma del ticket</source>
        <translation>Idioma del tiquet</translation>
    </message>
    <message>
        <source>Solo las etiquetas que pone el TPV (fecha, mesa, total…). Cabeceras, pies y catálogo los traduce quien los escribe.</source>
        <translation>Només les etiquetes que posa el TPV (data, taula, total…). Les capçaleres, els peus i el catàleg els tradueix qui els escriu.</translation>
    </message>
    <message>
        <source>Idioma de la interfaz</source>
        <translation>Idioma de la interfície</translation>
    </message>
    <message>
        <source>El idioma en el que ves los botones y pantallas de este programa. No cambia el idioma del ticket impreso.</source>
        <translation>L'idioma en què veus els botons i les pantalles d'aquest programa. No canvia l'idioma del tiquet imprès.</translation>
    </message>
    <message>
        <source>Castellano</source>
        <translation>Castellà</translation>
    </message>
</context>
<context>
    <name>vireo::PrinterFormDrawer</name>
    <message>
        <source>Este campo es obligatorio.</source>
        <translation>Aquest camp és obligatori.</translation>
    </message>
    <message>
        <source>Introduce una IP (v4 o v6) o un nombre de host válido.</source>
        <translation>Introdueix una IP (v4 o v6) o un nom de host vàlid.</translation>
    </message>
    <message>
        <source>El puerto debe ser un número entre 1 y 65535.</source>
        <translation>El port ha de ser un número entre 1 i 65535.</translation>
    </message>
    <message>
        <source>Editar impresora</source>
        <translation>Editar la impressora</translation>
    </message>
    <message>
        <source>Añadir impresora</source>
        <translation>Afegir impressora</translation>
    </message>
    <message>
        <source>Cancelar</source>
        <translation>Cancel·lar</translation>
    </message>
    <message>
        <source>Cerrar</source>
        <translation>Tancar</translation>
    </message>
    <message>
        <source>Caja principal</source>
        <translation>Caixa principal</translation>
    </message>
    <message>
        <source>Nombre visible</source>
        <translation>Nom visible</translation>
    </message>
    <message>
        <source>Función</source>
        <translation>Funció</translation>
    </message>
    <message>
        <source>192.168.1.50, fe80::1 o impresora.local</source>
        <translation>192.168.1.50, fe80::1 o impressora.local</translation>
    </message>
    <message>
        <source>Dirección IP / host</source>
        <translation>Adreça IP / host</translation>
    </message>
    <message>
        <source>Puerto</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Ancho de papel</source>
        <translation>Ample de paper</translation>
    </message>
    <message>
        <source>Columnas</source>
        <translation>Columnes</translation>
    </message>
    <message>
        <source>Solo si el papel sale descuadrado hacia un lado. 0 = sin ajuste.</source>
        <translation>Només si el paper surt descentrat cap a un costat. 0 = sense ajust.</translation>
    </message>
    <message>
        <source>Margen izquierdo</source>
        <translation>Marge esquerre</translation>
    </message>
    <message>
        <source>Margen derecho</source>
        <translation>Marge dret</translation>
    </message>
    <message>
        <source>Copias</source>
        <translation>Còpies</translation>
    </message>
    <message>
        <source>Líneas en blanco al pie</source>
        <translation>Línies en blanc al peu</translation>
    </message>
    <message>
        <source>Abrir cajón</source>
        <translation>Obrir calaix</translation>
    </message>
    <message>
        <source>Cortar papel</source>
        <translation>Tallar el paper</translation>
    </message>
    <message>
        <source>Perfil de impresión</source>
        <translation>Perfil d'impressió</translation>
    </message>
    <message>
        <source>Solo texto</source>
        <translation>Només text</translation>
    </message>
    <message>
        <source>Térmica</source>
        <translation>Tèrmica</translation>
    </message>
    <message>
        <source>Térmica + logo del centro</source>
        <translation>Tèrmica + logo del centre</translation>
    </message>
    <message>
        <source>Guardando…</source>
        <translation>Desant…</translation>
    </message>
    <message>
        <source>Guardar</source>
        <translation>Desar</translation>
    </message>
    <message>
        <source>Otra impresora del centro ya usa esta dirección y puerto.</source>
        <translation>Una altra impressora del centre ja fa servir aquesta adreça i port.</translation>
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
        <translation>Impressora #%1</translation>
    </message>
</context>
<context>
    <name>vireo::PrinterRow</name>
    <message>
        <source>Cajón</source>
        <translation>Calaix</translation>
    </message>
    <message>
        <source>Sin cajón</source>
        <translation>Sense calaix</translation>
    </message>
    <message>
        <source>Probar</source>
        <translation>Provar</translation>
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
        <translation>Impressores</translation>
    </message>
    <message>
        <source>Impresoras físicas vinculadas a este centro.</source>
        <translation>Impressores físiques vinculades a aquest centre.</translation>
    </message>
    <message>
        <source>Añadir impresora</source>
        <translation>Afegir impressora</translation>
    </message>
    <message>
        <source>Buscar en la red</source>
        <translation>Cercar a la xarxa</translation>
    </message>
    <message>
        <source>Sin impresoras todavía.</source>
        <translation>Encara no hi ha impressores.</translation>
    </message>
    <message>
        <source>Impresora "%1" guardada.</source>
        <translation>Impressora "%1" guardada.</translation>
    </message>
    <message>
        <source>¿Eliminar "%1"?</source>
        <translation>Vols eliminar "%1"?</translation>
    </message>
    <message>
        <source>Los trabajos que apunten a esta impresora dejarán de poder imprimirse hasta que se reasignen a otra.</source>
        <translation>Els treballs que apuntin a aquesta impressora deixaran de poder imprimir-se fins que es reassignin a una altra.</translation>
    </message>
    <message>
        <source>Cancelar</source>
        <translation>Cancel·lar</translation>
    </message>
    <message>
        <source>Impresora "%1" eliminada.</source>
        <translation>Impressora "%1" eliminada.</translation>
    </message>
    <message>
        <source>Otro equipo cambió la configuración. Se recargó — repite la acción si todavía hace falta.</source>
        <translation>Un altre equip ha canviat la configuració. S'ha recarregat — repeteix l'acció si encara cal.</translation>
    </message>
</context>
<context>
    <name>vireo::RootWindow</name>
    <message>
        <source>¿Desvincular este equipo?</source>
        <translation>Vols desvincular aquest equip?</translation>
    </message>
    <message>
        <source>Se revocará la credencial. Habrá que volver a generar un código desde el TPV para reconectarlo.</source>
        <translation>Es revocarà la credencial. Caldrà generar un altre codi des del TPV per tornar-lo a connectar.</translation>
    </message>
    <message>
        <source>Cancelar</source>
        <translation>Cancel·lar</translation>
    </message>
    <message>
        <source>Desvincular</source>
        <translation>Desvincular</translation>
    </message>
    <message>
        <source>Vireo — Agente de impresión</source>
        <translation>Vireo — Agent d'impressió</translation>
    </message>
    <message>
        <source>Hay un trabajo de impresión a medias</source>
        <translation>Hi ha un treball d'impressió a mitges</translation>
    </message>
    <message>
        <source>Si sales ahora, ese trabajo queda sin confirmar hasta que vuelvas a abrir el programa. El TPV lo verá como pendiente mientras tanto.</source>
        <translation>Si surts ara, aquest treball queda sense confirmar fins que tornis a obrir el programa. El TPV el veurà com a pendent mentrestant.</translation>
    </message>
    <message>
        <source>Salir de todos modos</source>
        <translation>Sortir igualment</translation>
    </message>
</context>
<context>
    <name>vireo::SessionController</name>
    <message>
        <source>No se pudo acceder al almacén seguro del sistema, donde se guarda la vinculación de este equipo (%1).</source>
        <translation>No s'ha pogut accedir al magatzem segur del sistema, on es desa la vinculació d'aquest equip (%1).</translation>
    </message>
    <message>
        <source>No se pudo guardar la vinculación en el almacén seguro del sistema (%1).</source>
        <translation>No s'ha pogut desar la vinculació al magatzem segur del sistema (%1).</translation>
    </message>
</context>
<context>
    <name>vireo::SettingsScreen</name>
    <message>
        <source>Ajustes de impresión</source>
        <translation>Configuració d'impressió</translation>
    </message>
    <message>
        <source>Qué impresora usa cada caja y cómo se maneja el cajón y los tickets parciales.</source>
        <translation>Quina impressora utilitza cada caixa i com es gestiona el calaix i els tiquets parcials.</translation>
    </message>
    <message>
        <source>Diagnóstico</source>
        <translation>Diagnòstic</translation>
    </message>
    <message>
        <source>Registro diario de lo que hizo este equipo — vive en los datos del usuario, no junto al programa instalado.</source>
        <translation>Registre diari del que ha fet aquest equip — es troba a les dades de l'usuari, no al costat del programa instal·lat.</translation>
    </message>
    <message>
        <source>Guardando…</source>
        <translation>Desant…</translation>
    </message>
    <message>
        <source>Guardar ajustes</source>
        <translation>Desar configuració</translation>
    </message>
    <message>
        <source>Ajustes guardados.</source>
        <translation>Ajustos desats.</translation>
    </message>
    <message>
        <source>Inicio</source>
        <translation>Inici</translation>
    </message>
    <message>
        <source>Cómo arranca el agente en este equipo. Se aplica al momento, sin guardar.</source>
        <translation>Com s'engega l'agent en aquest equip. S'aplica a l'instant, sense guardar.</translation>
    </message>
</context>
<context>
    <name>vireo::StartAtLoginCard</name>
    <message>
        <source>No se pudo cambiar el inicio automático.</source>
        <translation>No s'ha pogut canviar l'inici automàtic.</translation>
    </message>
    <message>
        <source>Iniciar con Windows</source>
        <translation>Iniciar amb Windows</translation>
    </message>
    <message>
        <source>Iniciar al abrir la sesión</source>
        <translation>Iniciar en obrir la sessió</translation>
    </message>
    <message>
        <source>Al entrar en la sesión, el agente se abre en el área de notificación, sin mostrar la ventana.</source>
        <translation>En entrar a la sessió, l'agent s'obre a l'àrea de notificació, sense mostrar la finestra.</translation>
    </message>
</context>
<context>
    <name>vireo::TemplateFormCard</name>
    <message>
        <source>Este campo es obligatorio.</source>
        <translation>Aquest camp és obligatori.</translation>
    </message>
    <message>
        <source>Nombre de la plantilla</source>
        <translation>Nom de la plantilla</translation>
    </message>
    <message>
        <source>Tipo de documento</source>
        <translation>Tipus de document</translation>
    </message>
    <message>
        <source>Ancho de papel</source>
        <translation>Ample de paper</translation>
    </message>
    <message>
        <source>Ticket</source>
        <translation>Tiquet</translation>
    </message>
    <message>
        <source>Resguardo</source>
        <translation>Resguard</translation>
    </message>
    <message>
        <source>Cabecera 1 (negrita)</source>
        <translation>Capçalera 1 (negreta)</translation>
    </message>
    <message>
        <source>Cabecera 2</source>
        <translation>Capçalera 2</translation>
    </message>
    <message>
        <source>Pie 1</source>
        <translation>Peu 1</translation>
    </message>
    <message>
        <source>Pie 2 (negrita)</source>
        <translation>Peu 2 (negreta)</translation>
    </message>
    <message>
        <source>Guardando…</source>
        <translation>Desant…</translation>
    </message>
    <message>
        <source>Guardar plantilla</source>
        <translation>Desar plantilla</translation>
    </message>
</context>
<context>
    <name>vireo::TemplatePreviewSection</name>
    <message>
        <source>Vista previa no disponible: falta el runtime WebView2 de Windows. Suele venir ya instalado con Windows 10/11; si no, se instala junto con Microsoft Edge.</source>
        <translation>Vista prèvia no disponible: falta el runtime WebView2 de Windows. Sol venir ja instal·lat amb Windows 10/11; si no, s'instal·la juntament amb Microsoft Edge.</translation>
    </message>
    <message>
        <source>Vista previa no disponible todavía en este dispositivo. Guardar la plantilla y probar la impresión sí funcionan.</source>
        <translation>Vista prèvia encara no disponible en aquest dispositiu. Desar la plantilla i provar la impressió sí que funcionen.</translation>
    </message>
    <message>
        <source>Prueba enviada a %1</source>
        <translation>Prova enviada a %1</translation>
    </message>
    <message>
        <source>No se pudo confirmar el envío a %1 (%2)</source>
        <translation>No s'ha pogut confirmar l'enviament a %1 (%2)</translation>
    </message>
    <message>
        <source>Ninguna (ancho de la plantilla)</source>
        <translation>Cap (ample de la plantilla)</translation>
    </message>
    <message>
        <source>Impresora #%1</source>
        <translation>Impressora #%1</translation>
    </message>
    <message>
        <source>Vista previa · </source>
        <translation>Vista prèvia · </translation>
    </message>
    <message>
        <source>Enviando…</source>
        <translation>Enviant…</translation>
    </message>
    <message>
        <source>Imprimir prueba</source>
        <translation>Imprimir prova</translation>
    </message>
    <message>
        <source>No se pudo generar la vista previa: </source>
        <translation>No s'ha pogut generar la vista prèvia: </translation>
    </message>
    <message>
        <source>Guarda la plantilla para ver la vista previa real, generada por el TPV.</source>
        <translation>Desa la plantilla per veure la vista prèvia real, generada pel TPV.</translation>
    </message>
    <message>
        <source>No se imprimió la prueba: la vista previa no se pudo poner al día.</source>
        <translation>No s'ha imprès la prova: no s'ha pogut actualitzar la vista prèvia.</translation>
    </message>
</context>
<context>
    <name>vireo::TemplatesScreen</name>
    <message>
        <source>Plantilla "%1" guardada</source>
        <translation>Plantilla "%1" desada</translation>
    </message>
    <message>
        <source>Plantillas de ticket</source>
        <translation>Plantilles de tiquet</translation>
    </message>
    <message>
        <source>Cabeceras y pies. El TPV arma el ticket final con esta plantilla.</source>
        <translation>Capçaleres i peus. El TPV munta el tiquet final amb aquesta plantilla.</translation>
    </message>
    <message>
        <source>Todavía no hay una plantilla guardada. Completa los datos de abajo y toca "Guardar plantilla" — sin esto el TPV no puede emitir tickets.</source>
        <translation>Encara no hi ha cap plantilla desada. Completa les dades de sota i toca "Desar plantilla" — sense això el TPV no pot emetre tiquets.</translation>
    </message>
</context>
<context>
    <name>vireo::TextPreviewWebview</name>
    <message>
        <source>Esta vista previa solo muestra el texto del ticket.</source>
        <translation>Aquesta vista prèvia només mostra el text del tiquet.</translation>
    </message>
</context>
<context>
    <name>vireo::TextTicketPreview</name>
    <message>
        <source>Vista previa en texto: la vista completa necesita el visor web de Windows.</source>
        <translation>Vista prèvia en text: la vista completa necessita el visor web de Windows.</translation>
    </message>
</context>
<context>
    <name>vireo::TrayController</name>
    <message>
        <source>Vireo — Agente de impresión</source>
        <translation>Vireo — Agent d'impressió</translation>
    </message>
    <message>
        <source>Abrir</source>
        <translation>Obrir</translation>
    </message>
    <message>
        <source>Salir</source>
        <translation>Sortir</translation>
    </message>
</context>
<context>
    <name>vireo::UpdateCheckCard</name>
    <message>
        <source>No se pudo comprobar si hay actualizaciones. Revisá la conexión e intentá de nuevo.</source>
        <translation>No s'ha pogut comprovar si hi ha actualitzacions. Revisa la connexió i torna-ho a provar.</translation>
    </message>
    <message>
        <source>Ya tienes la última versión.</source>
        <translation>Ja tens l'última versió.</translation>
    </message>
    <message>
        <source>Buscar actualizaciones</source>
        <translation>Cercar actualitzacions</translation>
    </message>
    <message>
        <source>Buscando…</source>
        <translation>Cercant…</translation>
    </message>
    <message>
        <source>Buscar ahora</source>
        <translation>Cercar ara</translation>
    </message>
</context>
<context>
    <name>vireo::UpdateController</name>
    <message>
        <source>Vireo se ha actualizado</source>
        <translation>Vireo s'ha actualitzat</translation>
    </message>
    <message>
        <source>La actualización no se completó</source>
        <translation>L'actualització no s'ha completat</translation>
    </message>
    <message>
        <source>Actualizado a la versión %1.</source>
        <translation>Actualitzat a la versió %1.</translation>
    </message>
    <message>
        <source>La actualización a la versión %1 no se completó; sigue en marcha la versión %2.</source>
        <translation>L'actualització a la versió %1 no s'ha completat; continua en marxa la versió %2.</translation>
    </message>
</context>
<context>
    <name>vireo::UpdateDialog</name>
    <message>
        <source>La descarga no pasó la verificación de integridad. Probá de nuevo.</source>
        <translation>La baixada no ha passat la verificació d'integritat. Torna-ho a provar.</translation>
    </message>
    <message>
        <source>No se pudo instalar la actualización. Se puede reintentar más tarde.</source>
        <translation>No s'ha pogut instal·lar l'actualització. Es pot reintentar més tard.</translation>
    </message>
    <message>
        <source>Actualización disponible — v%1</source>
        <translation>Actualització disponible — v%1</translation>
    </message>
    <message>
        <source>Hay una versión nueva del programa disponible.</source>
        <translation>Hi ha una versió nova del programa disponible.</translation>
    </message>
    <message>
        <source>Más tarde</source>
        <translation>Més tard</translation>
    </message>
    <message>
        <source>Actualizando…</source>
        <translation>Actualitzant…</translation>
    </message>
    <message>
        <source>Actualizar ahora</source>
        <translation>Actualitzar ara</translation>
    </message>
    <message>
        <source>No se concedió el permiso que pidió el instalador, así que la actualización no se instaló. Toca "Actualizar ahora" y acepta el aviso de Windows; si no puedes, pide a quien administre este equipo que la instale.</source>
        <translation>No s'ha concedit el permís que demanava l'instal·lador, així que l'actualització no s'ha instal·lat. Toca "Actualitzar ara" i accepta l'avís de Windows; si no pots, demana a qui administri aquest equip que la instal·li.</translation>
    </message>
</context>
<context>
    <name>vireo::WindowsBridgeCard</name>
    <message>
        <source>Puente de impresora USB</source>
        <translation>Pont d'impressora USB</translation>
    </message>
    <message>
        <source>Actualizar lista</source>
        <translation>Actualitzar la llista</translation>
    </message>
    <message>
        <source>Para térmicas conectadas solo por USB, sin puerto de red propio: este equipo la sirve en su IP de la red local, puerto 9100 — igual que una impresora de red.</source>
        <translation>Per a tèrmiques connectades només per USB, sense port de xarxa propi: aquest equip la serveix a la seva IP de la xarxa local, port 9100 — igual que una impressora de xarxa.</translation>
    </message>
    <message>
        <source>No se detectaron impresoras instaladas en Windows.</source>
        <translation>No s'han detectat impressores instal·lades a Windows.</translation>
    </message>
    <message>
        <source>Empezar a compartir</source>
        <translation>Començar a compartir</translation>
    </message>
    <message>
        <source>Sirviendo "%1"</source>
        <translation>Servint "%1"</translation>
    </message>
    <message>
        <source>puerto %1</source>
        <translation>port %1</translation>
    </message>
    <message>
        <source>En %1 — usa esta dirección al añadir la impresora en el centro.</source>
        <translation>A %1 — fes servir aquesta adreça en afegir la impressora al centre.</translation>
    </message>
    <message>
        <source>Detener</source>
        <translation>Aturar</translation>
    </message>
    <message>
        <source>%1 — no acepta RAW</source>
        <translation>%1 — no accepta RAW</translation>
    </message>
    <message>
        <source>%1 — con controlador</source>
        <translation>%1 — amb controlador</translation>
    </message>
    <message>
        <source>No se puede compartir: %1</source>
        <translation>No es pot compartir: %1</translation>
    </message>
    <message>
        <source>Nota: %1</source>
        <translation>Nota: %1</translation>
    </message>
    <message>
        <source>La impresora está en pausa en el sistema: reanúdala para que salgan los tickets.</source>
        <translation>La impressora està en pausa al sistema: reprèn-la perquè surtin els tiquets.</translation>
    </message>
    <message>
        <source>El sistema tiene la impresora sin conexión: comprueba que esté encendida y conectada por USB.</source>
        <translation>El sistema té la impressora sense connexió: comprova que estigui encesa i connectada per USB.</translation>
    </message>
    <message>
        <source>La impresora se ha quedado sin papel.</source>
        <translation>La impressora s'ha quedat sense paper.</translation>
    </message>
    <message>
        <source>La impresora tiene la tapa abierta.</source>
        <translation>La impressora té la tapa oberta.</translation>
    </message>
    <message>
        <source>La impresora está en error: revísala.</source>
        <translation>La impressora està en error: revisa-la.</translation>
    </message>
    <message numerus="yes">
        <source>%n documentos en error en la cola del sistema: nada de lo que va detrás se imprime hasta que se borren o se reinicien.</source>
        <translation><numerusform>%n document en error a la cua del sistema: no s'imprimeix res del que va darrere fins que s'esborri o es reiniciï.</numerusform><numerusform>%n documents en error a la cua del sistema: no s'imprimeix res del que va darrere fins que s'esborrin o es reiniciïn.</numerusform></translation>
    </message>
    <message>
        <source>Esperando el permiso de Windows…</source>
        <translation>Esperant el permís de Windows…</translation>
    </message>
    <message>
        <source>Permitir en el firewall</source>
        <translation>Permetre al tallafoc</translation>
    </message>
    <message>
        <source>Windows no dio permiso y no se cambió nada. Hace falta aceptar su aviso con una cuenta de administrador de este equipo.</source>
        <translation>Windows no ha donat permís i no s'ha canviat res. Cal acceptar-ne l'avís amb un compte d'administrador d'aquest equip.</translation>
    </message>
    <message>
        <source>No se pudo añadir la regla en el firewall de Windows. Pide ayuda al técnico.</source>
        <translation>No s'ha pogut afegir la regla al tallafoc de Windows. Demana ajuda al tècnic.</translation>
    </message>
    <message>
        <source>Se añadió la regla, pero el firewall sigue sin dejar pasar las conexiones: puede que lo impida una directiva de este equipo. Pide ayuda al técnico.</source>
        <translation>S'ha afegit la regla, però el tallafoc continua sense deixar passar les connexions: potser ho impedeix una directiva d'aquest equip. Demana ajuda al tècnic.</translation>
    </message>
    <message>
        <source>Windows pedirá permiso de administrador una vez.</source>
        <translation>Windows demanarà permís d'administrador una vegada.</translation>
    </message>
    <message>
        <source>Otros equipos de la red no pueden llegar a esta impresora: el firewall de Windows tiene activado «Bloquear todas las conexiones entrantes» en esta red. Desactívalo en Seguridad de Windows, Firewall y protección de red.</source>
        <translation>Els altres equips de la xarxa no poden arribar a aquesta impressora: el tallafoc de Windows té activat «Bloqueja totes les connexions entrants» en aquesta xarxa. Desactiva-ho a Seguretat de Windows, Tallafoc i protecció de xarxa.</translation>
    </message>
    <message>
        <source>Otros equipos de la red no pueden llegar a esta impresora: Windows trata esta red como pública y su firewall no deja entrar conexiones. Márcala como red privada en Configuración, Red e Internet.</source>
        <translation>Els altres equips de la xarxa no poden arribar a aquesta impressora: Windows tracta aquesta xarxa com a pública i el seu tallafoc no deixa entrar connexions. Marca-la com a xarxa privada a Configuració, Xarxa i Internet.</translation>
    </message>
    <message>
        <source>Otros equipos de la red no pueden llegar a esta impresora: el firewall de Windows bloquea las conexiones al puerto %1.</source>
        <translation>Els altres equips de la xarxa no poden arribar a aquesta impressora: el tallafoc de Windows bloqueja les connexions al port %1.</translation>
    </message>
    <message>
        <source>Buscando las impresoras instaladas…</source>
        <translation>Cercant les impressores instal·lades…</translation>
    </message>
</context>
<context>
    <name>vireo::WindowsBridgeController</name>
    <message>
        <source>error desconocido</source>
        <translation>error desconegut</translation>
    </message>
    <message>
        <source>puerto fuera de rango</source>
        <translation>port fora de rang</translation>
    </message>
    <message>
        <source>No se pudo abrir el puerto %1: %2</source>
        <translation>No s'ha pogut obrir el port %1: %2</translation>
    </message>
    <message>
        <source>No se pudo olvidar la impresora compartida: %1</source>
        <translation>No s'ha pogut oblidar la impressora compartida: %1</translation>
    </message>
    <message>
        <source>No se pudo listar impresoras de Windows: %1</source>
        <translation>No s'han pogut llistar les impressores de Windows: %1</translation>
    </message>
    <message>
        <source>Windows rechazó el último documento para "%1": no se imprimió. Comprueba que la impresora sigue instalada con ese nombre.</source>
        <translation>Windows ha rebutjat l'últim document per a "%1": no s'ha imprès. Comprova que la impressora continua instal·lada amb aquest nom.</translation>
    </message>
    <message>
        <source>No se volvió a compartir "%1": ya no está entre las impresoras instaladas. Elige la impresora y compártela de nuevo.</source>
        <translation>No s'ha tornat a compartir "%1": ja no és entre les impressores instal·lades. Tria la impressora i torna-la a compartir.</translation>
    </message>
    <message>
        <source>Compartiendo, pero no se pudo recordar para el próximo arranque: %1</source>
        <translation>Es comparteix, però no s'ha pogut recordar per al proper inici: %1</translation>
    </message>
    <message>
        <source>el controlador de esta impresora no acepta datos directos (RAW): los tickets saldrían en blanco o con caracteres sin sentido. Instala el controlador del fabricante de la impresora o el controlador «Generic / Text Only» de Windows y vuelve a elegirla.</source>
        <translation>el controlador d'aquesta impressora no accepta dades directes (RAW): els tiquets sortirien en blanc o amb caràcters sense sentit. Instal·la el controlador del fabricant de la impressora o el controlador «Generic / Text Only» del Windows i torna-la a triar.</translation>
    </message>
    <message>
        <source>esta cola de CUPS tiene un controlador propio; el agente le envía los tickets como datos directos (RAW), sin pasar por él, así que se imprimen igual.</source>
        <translation>aquesta cua de CUPS té un controlador propi; l'agent li envia els tiquets com a dades directes (RAW), sense passar-hi, així que s'imprimeixen igual.</translation>
    </message>
    <message>
        <source>No se puede compartir "%1": %2</source>
        <translation>No es pot compartir "%1": %2</translation>
    </message>
</context>
<context>
    <name>vireo::printers::MarginStepper</name>
    <message>
        <source>Medio milímetro menos</source>
        <translation>Mig mil·límetre menys</translation>
    </message>
    <message>
        <source>Medio milímetro más</source>
        <translation>Mig mil·límetre més</translation>
    </message>
</context>
<context>
    <name>vireo::printers::NumberField</name>
    <message>
        <source>Entre %1 y %2</source>
        <translation>Entre %1 i %2</translation>
    </message>
</context>
</TS>
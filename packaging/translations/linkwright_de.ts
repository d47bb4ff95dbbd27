<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Avatars</name>
    <message>
        <source>Fetching avatars %1 of %2</source>
        <translation>Profilbilder werden geholt: %1 von %2</translation>
    </message>
    <message>
        <source>No avatar for 1 blog.</source>
        <translation>Kein Profilbild für 1 Blog.</translation>
    </message>
    <message>
        <source>No avatar for %1 blogs.</source>
        <translation>Kein Profilbild für %1 Blogs.</translation>
    </message>
</context>
<context>
    <name>BrowserSignIn</name>
    <message>
        <source>Sign-in in the browser needs the application key and secret.</source>
        <translation>Die Anmeldung im Browser braucht den Anwendungsschlüssel und das Anwendungsgeheimnis.</translation>
    </message>
    <message>
        <source>Tumblr did not accept the application key or secret.</source>
        <translation>Tumblr hat den Anwendungsschlüssel oder das Anwendungsgeheimnis nicht angenommen.</translation>
    </message>
    <message>
        <source>The sign-in reply from Tumblr contains invalid data.</source>
        <translation>Die Antwort von Tumblr auf die Anmeldung enthält ungültige Daten.</translation>
    </message>
    <message>
        <source>Can&apos;t wait for the browser&apos;s answer on port %1.</source>
        <translation>Auf die Antwort des Browsers kann an Port %1 nicht gewartet werden.</translation>
    </message>
    <message>
        <source>No answer came from the browser within %1.</source>
        <translation>Innerhalb von %1 kam keine Antwort vom Browser.</translation>
    </message>
    <message>
        <source>Sign-in in the browser failed.</source>
        <translation>Die Anmeldung im Browser ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 Minute</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 Minuten</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 Sekunden</translation>
    </message>
    <message>
        <source>The sign-in address was opened twice, maybe by someone else, so the sign-in was stopped. Please try again.</source>
        <translation>Die Anmeldeadresse wurde zweimal geöffnet, vielleicht von jemand anderem, deshalb wurde die Anmeldung abgebrochen. Bitte versuchen Sie es noch einmal.</translation>
    </message>
    <message>
        <source>Signed in as %1</source>
        <translation>Angemeldet als %1</translation>
    </message>
    <message>
        <source>Register exactly %1 as the application&apos;s redirect URL at %2.</source>
        <translation>Tragen Sie genau %1 als Weiterleitungsadresse der Anwendung bei %2 ein.</translation>
    </message>
    <message>
        <source>The application key or secret is wrong.</source>
        <translation>Der Anwendungsschlüssel oder das Anwendungsgeheimnis ist falsch.</translation>
    </message>
    <message>
        <source>No browser could be started: copy the link into a browser.</source>
        <translation>Es konnte kein Browser gestartet werden: Kopieren Sie den Link in einen Browser.</translation>
    </message>
    <message>
        <source>The secret is in a keyring that this run cannot reach (a cron job has no session bus). Schedule the run with a systemd user timer, which can reach it (see man linkwright), or set %1 in [%2] of %3 and run a Create from the window once, to keep the sign-in in that file.</source>
        <translation>Das Geheimnis liegt in einem Schlüsselbund, den dieser Lauf nicht erreicht (ein Cron-Auftrag hat keinen Sitzungsbus). Planen Sie den Lauf mit einem systemd-Benutzer-Timer, der ihn erreicht (siehe man linkwright), oder setzen Sie %1 in [%2] von %3 und führen Sie einmal ein Erstellen im Fenster aus, damit die Anmeldung in dieser Datei bleibt.</translation>
    </message>
</context>
<context>
    <name>BrowserWait</name>
    <message>
        <source>Sign in with the browser</source>
        <translation>Im Browser anmelden</translation>
    </message>
    <message>
        <source>Waiting for your approval in the browser. If no browser page opened, open this &amp;address in a browser:</source>
        <translation>Warten auf Ihre Zustimmung im Browser. Wenn sich keine Browserseite geöffnet hat, öffnen Sie diese &amp;Adresse in einem Browser:</translation>
    </message>
    <message>
        <source>Sign-in address</source>
        <translation>Anmeldeadresse</translation>
    </message>
    <message>
        <source>&amp;Copy link</source>
        <translation>Link &amp;kopieren</translation>
    </message>
    <message>
        <source>&amp;Open again</source>
        <translation>&amp;Erneut öffnen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>CHistory</name>
    <message>
        <source>History file not defined.</source>
        <translation>Die Verlaufsdatei ist nicht festgelegt.</translation>
    </message>
    <message>
        <source>Can&apos;t load history.</source>
        <translation>Der Verlauf kann nicht geladen werden.</translation>
    </message>
    <message>
        <source>Can&apos;t save history.</source>
        <translation>Der Verlauf kann nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>History empty.</source>
        <translation>Der Verlauf ist leer.</translation>
    </message>
    <message>
        <source>History index %1 is out of range (%2 entries).</source>
        <translation>Der Verlaufseintrag %1 liegt außerhalb des Bereichs (%2 Einträge).</translation>
    </message>
</context>
<context>
    <name>CreatePipeline</name>
    <message>
        <source>E-Mail can&apos;t be empty.</source>
        <translation>Die E-Mail darf nicht leer sein.</translation>
    </message>
    <message>
        <source>Password can&apos;t be empty.</source>
        <translation>Das Passwort darf nicht leer sein.</translation>
    </message>
    <message>
        <source>Destination folder not exist.</source>
        <translation>Der Zielordner existiert nicht.</translation>
    </message>
    <message>
        <source>Read 1 blog</source>
        <translation>1 Blog gelesen</translation>
    </message>
    <message>
        <source>Read %1 blogs</source>
        <translation>%1 Blogs gelesen</translation>
    </message>
    <message>
        <source>1 blog has no link in this link set.</source>
        <translation>1 Blog hat keinen Link in diesem Link-Set.</translation>
    </message>
    <message>
        <source>%1 blogs have no link in this link set.</source>
        <translation>%1 Blogs haben keinen Link in diesem Link-Set.</translation>
    </message>
    <message>
        <source>You can sign in in the browser instead: press Sign-in... and choose In the browser.</source>
        <translation>Sie können sich stattdessen im Browser anmelden: Drücken Sie Anmelden... und wählen Sie Im Browser.</translation>
    </message>
    <message>
        <source>Signing in</source>
        <translation>Anmeldung</translation>
    </message>
    <message>
        <source>Reading blogs</source>
        <translation>Blogs werden gelesen</translation>
    </message>
</context>
<context>
    <name>DestinationPickers</name>
    <message>
        <source>Choose folder where program will create folder with folders with shortcuts ^^</source>
        <translation>Wählen Sie den Ordner, in dem das Programm den Ordner mit den Ordnern mit Verknüpfungen anlegt ^^</translation>
    </message>
    <message>
        <source>All files|*.*</source>
        <translation>Alle Dateien|*.*</translation>
    </message>
</context>
<context>
    <name>FileErrors</name>
    <message>
        <source>Cannot write &quot;%1&quot;: %2</source>
        <translation>„%1“ kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>it is a symbolic link in a folder that other users can write to</source>
        <translation>Es ist ein symbolischer Link in einem Ordner, in den andere Benutzer schreiben können</translation>
    </message>
    <message>
        <source>it belongs to another user, in a folder that other users can write to</source>
        <translation>Die Datei gehört einem anderen Benutzer und liegt in einem Ordner, in den andere Benutzer schreiben können</translation>
    </message>
    <message>
        <source>no file name given</source>
        <translation>Kein Dateiname angegeben</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>Es ist ein Ordner</translation>
    </message>
    <message>
        <source>the file is read-only</source>
        <translation>Die Datei ist schreibgeschützt</translation>
    </message>
    <message>
        <source>too many levels of symbolic links</source>
        <translation>Zu viele Ebenen symbolischer Links</translation>
    </message>
    <message>
        <source>Cannot read &quot;%1&quot;: %2</source>
        <translation>„%1“ kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>Cannot open folder &quot;%1&quot;: %2</source>
        <translation>Der Ordner „%1“ kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>Cannot create folder &quot;%1&quot;: %2</source>
        <translation>Der Ordner „%1“ kann nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>not a name inside the folder</source>
        <translation>Kein Name innerhalb des Ordners</translation>
    </message>
    <message>
        <source>another user&apos;s folder took its place</source>
        <translation>Ein Ordner eines anderen Benutzers hat seinen Platz eingenommen</translation>
    </message>
    <message>
        <source>another program moved it away meanwhile</source>
        <translation>Ein anderes Programm hat ihn inzwischen verschoben</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>Es ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>no folder name</source>
        <translation>Kein Ordnername</translation>
    </message>
    <message>
        <source>not created</source>
        <translation>Nicht angelegt</translation>
    </message>
    <message>
        <source>it is a symbolic link</source>
        <translation>Es ist ein symbolischer Link</translation>
    </message>
    <message>
        <source>%1 MiB</source>
        <translation>%1 MiB</translation>
    </message>
    <message>
        <source>%1 KiB</source>
        <translation>%1 KiB</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Bytes</translation>
    </message>
    <message>
        <source>the file is larger than %1</source>
        <translation>Die Datei ist größer als %1</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>Datei nicht gefunden</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>Unbekannter Fehler</translation>
    </message>
    <message>
        <source>the way there goes through &quot;%1&quot;, another user&apos;s symbolic link in a folder that other users can write to</source>
        <translation>Der Weg dorthin führt über „%1“, einen symbolischen Link eines anderen Benutzers in einem Ordner, in den andere Benutzer schreiben können</translation>
    </message>
</context>
<context>
    <name>HttpRequest</name>
    <message>
        <source>The transfer was cancelled.</source>
        <translation>Die Übertragung wurde abgebrochen.</translation>
    </message>
    <message>
        <source>The server did not answer within %1 seconds.</source>
        <translation>Der Server hat nicht innerhalb von %1 Sekunden geantwortet.</translation>
    </message>
    <message>
        <source>The reply is larger than %1 MiB; the transfer was stopped.</source>
        <translation>Die Antwort ist größer als %1 MiB; die Übertragung wurde angehalten.</translation>
    </message>
    <message>
        <source>The connection closed before the answer came; the request is not sent a second time.</source>
        <translation>Die Verbindung wurde geschlossen, bevor die Antwort kam; die Anfrage wird kein zweites Mal gesendet.</translation>
    </message>
    <message>
        <source>The network library could not be loaded: %1</source>
        <translation>Die Netzwerkbibliothek konnte nicht geladen werden: %1</translation>
    </message>
</context>
<context>
    <name>LateLibrary</name>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 ist keine reguläre Datei</translation>
    </message>
    <message>
        <source>%1 belongs to another user</source>
        <translation>%1 gehört einem anderen Benutzer</translation>
    </message>
    <message>
        <source>other users can write to %1</source>
        <translation>andere Benutzer können in %1 schreiben</translation>
    </message>
    <message>
        <source>%1 is of another build of the program</source>
        <translation>%1 stammt aus einem anderen Build des Programms</translation>
    </message>
</context>
<context>
    <name>LinkSet</name>
    <message>
        <source>The line is not UTF-8 text.</source>
        <translation>Die Zeile ist kein UTF-8-Text.</translation>
    </message>
    <message>
        <source>Unknown section %1. The sections are [Account], [Administered], [Public] and [Private].</source>
        <translation>Unbekannter Abschnitt %1. Die Abschnitte sind [Account], [Administered], [Public] und [Private].</translation>
    </message>
    <message>
        <source>The line has no &quot;=&quot;: write Title = address.</source>
        <translation>Die Zeile hat kein „=“: Schreiben Sie Titel = Adresse.</translation>
    </message>
    <message>
        <source>The link has no title.</source>
        <translation>Der Link hat keinen Titel.</translation>
    </message>
    <message>
        <source>The link stands before the first section.</source>
        <translation>Der Link steht vor dem ersten Abschnitt.</translation>
    </message>
    <message>
        <source>The title &quot;%1&quot; can&apos;t be a file name.</source>
        <translation>Der Titel „%1“ kann kein Dateiname sein.</translation>
    </message>
    <message>
        <source>The title &quot;%1&quot; is in [%2] twice (line %3 too).</source>
        <translation>Der Titel „%1“ steht zweimal in [%2] (auch in Zeile %3).</translation>
    </message>
    <message>
        <source>The link &quot;%1&quot; has no address.</source>
        <translation>Der Link „%1“ hat keine Adresse.</translation>
    </message>
    <message>
        <source>Unknown placeholder %1. The placeholders are {base}, {name}, {private-id} and {url}.</source>
        <translation>Unbekannter Platzhalter %1. Die Platzhalter sind {base}, {name}, {private-id} und {url}.</translation>
    </message>
    <message>
        <source>Unknown placeholder %1. In [Account] the one placeholder is {base}.</source>
        <translation>Unbekannter Platzhalter %1. In [Account] ist {base} der einzige Platzhalter.</translation>
    </message>
    <message>
        <source>Can&apos;t read link set file: the setting names neither &quot;classic&quot;, &quot;current&quot; nor a file&apos;s absolute path.</source>
        <translation>Die Link-Set-Datei kann nicht gelesen werden: Die Einstellung nennt weder „classic“ noch „current“ noch den absoluten Pfad einer Datei.</translation>
    </message>
    <message>
        <source>Can&apos;t read link set file.</source>
        <translation>Die Link-Set-Datei kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Can&apos;t read link set file: it is larger than 1 MiB.</source>
        <translation>Die Link-Set-Datei kann nicht gelesen werden: Sie ist größer als 1 MiB.</translation>
    </message>
    <message>
        <source>Line %1: </source>
        <translation>Zeile %1: </translation>
    </message>
    <message>
        <source>The address of &quot;%1&quot; holds &quot;%2&quot; (U+%3), which an address must write percent-encoded.</source>
        <translation>Die Adresse von „%1“ enthält „%2“ (U+%3), das eine Adresse nur prozentkodiert enthalten darf.</translation>
    </message>
    <message>
        <source>The address of &quot;%1&quot; is not an http or https address.</source>
        <translation>Die Adresse von „%1“ ist keine http- oder https-Adresse.</translation>
    </message>
</context>
<context>
    <name>LinksToChoice</name>
    <message>
        <source>Links to</source>
        <translation>Links zu</translation>
    </message>
    <message>
        <source>Link sets (*.linkset);;All files (*)</source>
        <translation>Link-Sets (*.linkset);;Alle Dateien (*)</translation>
    </message>
</context>
<context>
    <name>Outputs</name>
    <message>
        <source>Wrote the bookmark file </source>
        <translation>Lesezeichendatei geschrieben: </translation>
    </message>
    <message>
        <source>HTML files|*.html;*.htm</source>
        <translation>HTML-Dateien|*.html;*.htm</translation>
    </message>
    <message>
        <source>Can&apos;t save HTML file.</source>
        <translation>Die HTML-Datei kann nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>HTML file with links was created. Now you can import in in your browser favorites. Check browser&apos;s help to know how to do it.</source>
        <translation>Die HTML-Datei mit den Links wurde angelegt. Jetzt können Sie sie in die Favoriten Ihres Browsers importieren. Wie das geht, steht in der Hilfe Ihres Browsers.</translation>
    </message>
    <message>
        <source>Open this file?</source>
        <translation>Diese Datei öffnen?</translation>
    </message>
    <message>
        <source>Can&apos;t open file. Find it and open manually.</source>
        <translation>Die Datei kann nicht geöffnet werden. Suchen Sie sie und öffnen Sie sie von Hand.</translation>
    </message>
    <message>
        <source>Wrote the shortcut folder </source>
        <translation>Verknüpfungsordner geschrieben: </translation>
    </message>
    <message>
        <source>Wrote the JSON file </source>
        <translation>JSON-Datei geschrieben: </translation>
    </message>
    <message>
        <source>JSON|*.json</source>
        <translation>JSON|*.json</translation>
    </message>
    <message>
        <source>Can&apos;t save JSON file.</source>
        <translation>JSON-Datei kann nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>JSON file with links was created.</source>
        <translation>Die JSON-Datei mit den Links wurde erstellt.</translation>
    </message>
    <message>
        <source>Writing %1 links</source>
        <translation>%1 Links werden geschrieben</translation>
    </message>
</context>
<context>
    <name>ProxyDialog</name>
    <message>
        <source>HTTP Proxy - %1</source>
        <translation>HTTP-Proxy - %1</translation>
    </message>
    <message>
        <source>&amp;No proxy</source>
        <translation>&amp;Kein Proxy</translation>
    </message>
    <message>
        <source>Use the &amp;system&apos;s proxy settings</source>
        <translation>Proxy-Einstellungen des &amp;Systems verwenden</translation>
    </message>
    <message>
        <source>&amp;Manual HTTP proxy:</source>
        <translation>&amp;Manueller HTTP-Proxy:</translation>
    </message>
    <message>
        <source>&amp;Host:</source>
        <translation>&amp;Host:</translation>
    </message>
    <message>
        <source>Proxy host</source>
        <translation>Proxy-Host</translation>
    </message>
    <message>
        <source>&amp;Port:</source>
        <translation>&amp;Port:</translation>
    </message>
    <message>
        <source>Proxy port</source>
        <translation>Proxy-Port</translation>
    </message>
    <message>
        <source>&amp;User (optional):</source>
        <translation>&amp;Benutzer (optional):</translation>
    </message>
    <message>
        <source>Proxy user name</source>
        <translation>Proxy-Benutzername</translation>
    </message>
    <message>
        <source>Pass&amp;word (optional):</source>
        <translation>Pass&amp;wort (optional):</translation>
    </message>
    <message>
        <source>Proxy password</source>
        <translation>Proxy-Passwort</translation>
    </message>
</context>
<context>
    <name>QtUserInterface</name>
    <message>
        <source>&lt;p&gt;&lt;b&gt;%1&lt;/b&gt;&lt;/p&gt;&lt;p&gt;Version %2&lt;br&gt;%3&lt;/p&gt;&lt;p&gt;%4&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;%1&lt;/b&gt;&lt;/p&gt;&lt;p&gt;Version %2&lt;br&gt;%3&lt;/p&gt;&lt;p&gt;%4&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;i&gt;Dedicated to %1&lt;/i&gt;&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;i&gt;Gewidmet %1&lt;/i&gt;&lt;/p&gt;</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>Über %1</translation>
    </message>
</context>
<context>
    <name>RunFeedback</name>
    <message>
        <source>Waiting for the browser</source>
        <translation>Warten auf den Browser</translation>
    </message>
</context>
<context>
    <name>ServiceMessages</name>
    <message>
        <source>Can&apos;t authenicate on Tumblr.</source>
        <translation>Die Anmeldung bei Tumblr ist nicht möglich.</translation>
    </message>
    <message>
        <source>Can&apos;t authenticate on Tumblr. </source>
        <translation>Die Anmeldung bei Tumblr ist nicht möglich. </translation>
    </message>
    <message>
        <source>Program successfully authenticated on Tumblr but no data was returned.</source>
        <translation>Die Anmeldung bei Tumblr ist gelungen, aber es kamen keine Daten zurück.</translation>
    </message>
    <message>
        <source>XML from Tumblr recieved but it contains invalid data.</source>
        <translation>Von Tumblr kam XML, aber es enthält ungültige Daten.</translation>
    </message>
    <message>
        <source>JSON from Tumblr received but it contains invalid data.</source>
        <translation>Von Tumblr kam JSON, aber es enthält ungültige Daten.</translation>
    </message>
    <message>
        <source>No blogs were found in the reply from Tumblr.</source>
        <translation>In der Antwort von Tumblr wurden keine Blogs gefunden.</translation>
    </message>
    <message>
        <source>HTTP status %1</source>
        <translation>HTTP-Status %1</translation>
    </message>
</context>
<context>
    <name>SettingsStore</name>
    <message>
        <source>The settings could not be written to &quot;%1&quot;.</source>
        <translation>Die Einstellungen konnten nicht nach „%1“ geschrieben werden.</translation>
    </message>
    <message>
        <source>Can&apos;t save settings.</source>
        <translation>Die Einstellungen können nicht gespeichert werden.</translation>
    </message>
</context>
<context>
    <name>Shell</name>
    <message>
        <source>&quot;%1&quot; cannot be made read-only.</source>
        <translation>„%1“ kann nicht schreibgeschützt werden.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; does not exist.</source>
        <translation>„%1“ existiert nicht.</translation>
    </message>
    <message>
        <source>The data folder &quot;%1&quot; cannot be created.</source>
        <translation>Der Datenordner „%1“ kann nicht angelegt werden.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be moved to the trash: %2</source>
        <translation>„%1“ kann nicht in den Papierkorb verschoben werden: %2</translation>
    </message>
    <message>
        <source>The trash is not usable: &quot;%1&quot; went to &quot;%2&quot; instead and was put back.</source>
        <translation>Der Papierkorb ist nicht nutzbar: „%1“ landete stattdessen in „%2“ und wurde zurückgelegt.</translation>
    </message>
    <message>
        <source>The trash is not usable: &quot;%1&quot; went to &quot;%2&quot; instead.</source>
        <translation>Der Papierkorb ist nicht nutzbar: „%1“ landete stattdessen in „%2“.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be deleted.</source>
        <translation>„%1“ kann nicht gelöscht werden.</translation>
    </message>
    <message>
        <source>the trash folder &quot;%1&quot; of its volume cannot be used: %2</source>
        <translation>Der Papierkorb-Ordner „%1“ seines Datenträgers ist nicht verwendbar: %2</translation>
    </message>
    <message>
        <source>it is a symbolic link</source>
        <translation>Es ist ein symbolischer Link</translation>
    </message>
    <message>
        <source>it is not a folder</source>
        <translation>Es ist kein Ordner</translation>
    </message>
    <message>
        <source>it belongs to another user</source>
        <translation>Er gehört einem anderen Benutzer</translation>
    </message>
    <message>
        <source>its mode is %1, not 0700</source>
        <translation>Seine Rechte sind %1, nicht 0700</translation>
    </message>
</context>
<context>
    <name>ShortcutFolderAdvice</name>
    <message>
        <source>Double-click a shortcut to open it in your browser. To get the links into your browser&apos;s bookmarks, use &quot;Create HTML file&quot; and import that file.</source>
        <translation>Doppelklicken Sie auf eine Verknüpfung, um sie in Ihrem Browser zu öffnen. Um die Links in die Lesezeichen Ihres Browsers zu bringen, verwenden Sie „HTML-Datei anlegen“ und importieren Sie diese Datei.</translation>
    </message>
</context>
<context>
    <name>ShortcutFolderWriter</name>
    <message>
        <source>Folder already exist. Delete it?</source>
        <translation>Der Ordner existiert bereits. Löschen?</translation>
    </message>
    <message>
        <source>Folder with shortcuts is incomplete. Create it again to get all shortcuts.</source>
        <translation>Der Ordner mit den Verknüpfungen ist unvollständig. Legen Sie ihn noch einmal an, um alle Verknüpfungen zu erhalten.</translation>
    </message>
    <message>
        <source>on your desktop</source>
        <translation>auf Ihrem Schreibtisch</translation>
    </message>
    <message>
        <source>in </source>
        <translation>in </translation>
    </message>
    <message>
        <source>Folder with shortcuts created </source>
        <translation>Ordner mit Verknüpfungen angelegt </translation>
    </message>
    <message>
        <source>Can&apos;t open folder. Find it and open manually.</source>
        <translation>Der Ordner kann nicht geöffnet werden. Suchen Sie ihn und öffnen Sie ihn von Hand.</translation>
    </message>
    <message>
        <source>Can&apos;t create folder.</source>
        <translation>Der Ordner kann nicht angelegt werden.</translation>
    </message>
    <message>
        <source>Another program moved the folder away while it was written.</source>
        <translation>Ein anderes Programm hat den Ordner verschoben, während er geschrieben wurde.</translation>
    </message>
    <message>
        <source>Can&apos;t create folder with blog&apos;s name. Correct it&apos;s name and try again.</source>
        <translation>Der Ordner mit dem Namen des Blogs kann nicht angelegt werden. Berichtigen Sie den Namen und versuchen Sie es noch einmal.</translation>
    </message>
    <message>
        <source>Can&apos;t clear temp folder.</source>
        <translation>Der temporäre Ordner kann nicht geleert werden.</translation>
    </message>
    <message>
        <source>Folder name &quot;%1&quot; is not a folder inside destination folder.</source>
        <translation>Der Ordnername „%1“ ist kein Ordner innerhalb des Zielordners.</translation>
    </message>
    <message>
        <source>Open that folder?</source>
        <translation>Diesen Ordner öffnen?</translation>
    </message>
    <message>
        <source>Writing %1 of %2</source>
        <translation>%1 von %2 wird geschrieben</translation>
    </message>
</context>
<context>
    <name>ShortcutMessages</name>
    <message>
        <source>Can&apos;t find this shortcut file.</source>
        <translation>Diese Verknüpfungsdatei wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>Can&apos;t read this shortcut file.</source>
        <translation>Diese Verknüpfungsdatei kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>This shortcut has no link (URL=) to open.</source>
        <translation>Diese Verknüpfung hat keinen Link (URL=), der sich öffnen ließe.</translation>
    </message>
    <message>
        <source>This shortcut&apos;s link is not a web address (http or https, with a site), so it is not opened.</source>
        <translation>Der Link dieser Verknüpfung ist keine Webadresse (http oder https, mit einer Website), daher wird er nicht geöffnet.</translation>
    </message>
    <message>
        <source>Can&apos;t open the link in your browser.</source>
        <translation>Der Link kann nicht in Ihrem Browser geöffnet werden.</translation>
    </message>
</context>
<context>
    <name>frmHistory</name>
    <message>
        <source>&lt;App&gt; :: History</source>
        <translation>&lt;App&gt; :: Verlauf</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>frmMain</name>
    <message>
        <source>Linkwright</source>
        <translation>Linkwright</translation>
    </message>
    <message>
        <source>&amp;E-Mail:</source>
        <translation>&amp;E-Mail:</translation>
    </message>
    <message>
        <source>E-Mail</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source> History </source>
        <translation> Verlauf </translation>
    </message>
    <message>
        <source>E-Mail history</source>
        <translation>E-Mail-Verlauf</translation>
    </message>
    <message>
        <source>Pick an earlier value</source>
        <translation>Einen früheren Wert wählen</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>&amp;Passwort:</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Create &amp;folder</source>
        <translation>&amp;Ordner anlegen</translation>
    </message>
    <message>
        <source>Create folder &amp;in:</source>
        <translation>Ordner anlegen &amp;in:</translation>
    </message>
    <message>
        <source>Create folder in</source>
        <translation>Ordner anlegen in</translation>
    </message>
    <message>
        <source>Choose folder</source>
        <translation>Ordner wählen</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Create folder in history</source>
        <translation>Verlauf von „Ordner anlegen in“</translation>
    </message>
    <message>
        <source>Folder &amp;name:</source>
        <translation>Ordner&amp;name:</translation>
    </message>
    <message>
        <source>Folder name</source>
        <translation>Ordnername</translation>
    </message>
    <message>
        <source>Folder name history</source>
        <translation>Ordnernamen-Verlauf</translation>
    </message>
    <message>
        <source>Create &amp;HTML file</source>
        <translation>&amp;HTML-Datei anlegen</translation>
    </message>
    <message>
        <source>Fi&amp;le name:</source>
        <translation>&amp;Dateiname:</translation>
    </message>
    <message>
        <source>File name</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>Choose file</source>
        <translation>Datei wählen</translation>
    </message>
    <message>
        <source>File name history</source>
        <translation>Dateinamen-Verlauf</translation>
    </message>
    <message>
        <source>&amp;Group name:</source>
        <translation>&amp;Gruppenname:</translation>
    </message>
    <message>
        <source>Group name</source>
        <translation>Gruppenname</translation>
    </message>
    <message>
        <source>Group name history</source>
        <translation>Gruppennamen-Verlauf</translation>
    </message>
    <message>
        <source>Proxy settings</source>
        <translation>Proxy-Einstellungen</translation>
    </message>
    <message>
        <source>P&amp;roxy...</source>
        <translation>P&amp;roxy...</translation>
    </message>
    <message>
        <source>Sign-in settings</source>
        <translation>Anmeldeeinstellungen</translation>
    </message>
    <message>
        <source>&amp;Sign-in...</source>
        <translation>&amp;Anmelden...</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>Erstellen</translation>
    </message>
    <message>
        <source>&amp;Create</source>
        <translation>Er&amp;stellen</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>The command stopped because of an error.</source>
        <translation>Der Befehl wurde wegen eines Fehlers abgebrochen.</translation>
    </message>
    <message>
        <source>The keyring did not confirm that the sign-in is removed. Linkwright will not use it; press &quot;Forget sign-in&quot; again to remove it from the keyring.</source>
        <translation>Der Schlüsselbund hat nicht bestätigt, dass die Anmeldung entfernt ist. Linkwright verwendet sie nicht; klicken Sie noch einmal auf „Anmeldung vergessen“, um sie aus dem Schlüsselbund zu entfernen.</translation>
    </message>
</context>
<context>
    <name>frmSignIn</name>
    <message>
        <source>Linkwright :: Sign-in</source>
        <translation>Linkwright :: Anmeldung</translation>
    </message>
    <message>
        <source>&amp;E-mail and password</source>
        <translation>&amp;E-Mail und Passwort</translation>
    </message>
    <message>
        <source>In the &amp;browser (OAuth 2)</source>
        <translation>Im &amp;Browser (OAuth 2)</translation>
    </message>
    <message>
        <source>Application &amp;key:</source>
        <translation>Anwendungs&amp;schlüssel:</translation>
    </message>
    <message>
        <source>Application key</source>
        <translation>Anwendungsschlüssel</translation>
    </message>
    <message>
        <source>Application &amp;secret:</source>
        <translation>Anwendungs&amp;geheimnis:</translation>
    </message>
    <message>
        <source>Application secret</source>
        <translation>Anwendungsgeheimnis</translation>
    </message>
    <message>
        <source>&amp;Redirect URL:</source>
        <translation>&amp;Weiterleitungsadresse:</translation>
    </message>
    <message>
        <source>Redirect URL</source>
        <translation>Weiterleitungsadresse</translation>
    </message>
    <message>
        <source>Enter this address as the redirect URL of your application at Tumblr</source>
        <translation>Tragen Sie diese Adresse als Weiterleitungsadresse Ihrer Anwendung bei Tumblr ein</translation>
    </message>
    <message>
        <source>Copy the redirect URL</source>
        <translation>Die Weiterleitungsadresse kopieren</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>Removes the stored tokens, so the next Create asks the browser again</source>
        <translation>Entfernt die gespeicherten Tokens, sodass das nächste Erstellen wieder den Browser fragt</translation>
    </message>
    <message>
        <source>&amp;Forget sign-in</source>
        <translation>Anmeldung &amp;vergessen</translation>
    </message>
    <message>
        <source>&amp;Links to:</source>
        <translation>&amp;Links zu:</translation>
    </message>
    <message>
        <source>With the blogs&apos; &amp;pictures</source>
        <translation>Mit den Bil&amp;dern der Blogs</translation>
    </message>
    <message>
        <source>With the blogs&apos; pictures</source>
        <translation>Mit den Bildern der Blogs</translation>
    </message>
    <message>
        <source>Each blog&apos;s avatar as the icon of its links and of its folder</source>
        <translation>Das Profilbild jedes Blogs als Symbol seiner Links und seines Ordners</translation>
    </message>
    <message>
        <source>Links to</source>
        <translation>Links zu</translation>
    </message>
    <message>
        <source>today&apos;s pages</source>
        <translation>den heutigen Seiten</translation>
    </message>
    <message>
        <source>the classic pages</source>
        <translation>den klassischen Seiten</translation>
    </message>
    <message>
        <source>a file of mine…</source>
        <translation>einer eigenen Datei…</translation>
    </message>
    <message>
        <source>Link set file</source>
        <translation>Link-Set-Datei</translation>
    </message>
    <message>
        <source>Choose a link set file</source>
        <translation>Eine Link-Set-Datei wählen</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Opens the page at Tumblr where the application gets its key and secret and its redirect URL</source>
        <translation>Öffnet die Seite bei Tumblr, auf der die Anwendung ihren Schlüssel, ihr Geheimnis und ihre Weiterleitungsadresse bekommt</translation>
    </message>
    <message>
        <source>Register an &amp;application…</source>
        <translation>Eine &amp;Anwendung registrieren…</translation>
    </message>
</context>
<context>
    <name>modMain</name>
    <message>
        <source>Linkwright is already running: its window was brought forward.</source>
        <translation>Linkwright läuft bereits: sein Fenster wurde nach vorn geholt.</translation>
    </message>
    <message>
        <source>Linkwright is already running: its window was asked to come forward.</source>
        <translation>Linkwright läuft bereits: sein Fenster wurde gebeten, nach vorn zu kommen.</translation>
    </message>
    <message>
        <source>Linkwright is already running.</source>
        <translation>Linkwright läuft bereits.</translation>
    </message>
</context>
<context>
    <name>txSupport</name>
    <message>
        <source>Unknown special folder %1.</source>
        <translation>Unbekannter Sonderordner %1.</translation>
    </message>
    <message>
        <source>The special folder %1 is not known.</source>
        <translation>Der Sonderordner %1 ist nicht bekannt.</translation>
    </message>
</context>
</TS>

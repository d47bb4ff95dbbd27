<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>BookmarkWriter</name>
    <message>
        <source>Writing %1 links to the bookmark file</source>
        <translation>%1 Links werden in die Lesezeichendatei geschrieben</translation>
    </message>
    <message>
        <source>Can&apos;t save HTML file.</source>
        <translation>Die HTML-Datei kann nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>HTML file with links was created. Now you can import </source>
        <translation>Die HTML-Datei mit den Links wurde angelegt. Jetzt können Sie sie </translation>
    </message>
    <message>
        <source>in in your browser favorites. Check browser&apos;s help </source>
        <translation>in die Favoriten Ihres Browsers importieren. Wie das geht, steht in der Hilfe </translation>
    </message>
    <message>
        <source>to know how to do it.</source>
        <translation>Ihres Browsers.</translation>
    </message>
    <message>
        <source>Open this file?</source>
        <translation>Diese Datei öffnen?</translation>
    </message>
    <message>
        <source>Can&apos;t open file. Find it and </source>
        <translation>Die Datei kann nicht geöffnet werden. Suchen Sie sie und </translation>
    </message>
    <message>
        <source>open manually.</source>
        <translation>öffnen Sie sie von Hand.</translation>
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
        <source>Cannot read &quot;%1&quot;: it is not a regular file</source>
        <translation>„%1“ kann nicht gelesen werden: Es ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>Cannot read &quot;%1&quot;: the file is larger than 16 MiB</source>
        <translation>„%1“ kann nicht gelesen werden: Die Datei ist größer als 16 MiB</translation>
    </message>
</context>
<context>
    <name>CreatePipeline</name>
    <message>
        <source>Signing in at %1 with the browser sign-in (OAuth 2)</source>
        <translation>Anmeldung bei %1 über den Browser (OAuth 2)</translation>
    </message>
    <message>
        <source>Signing in at %1 as %2</source>
        <translation>Anmeldung bei %1 als %2</translation>
    </message>
    <message>
        <source>Reading the blogs</source>
        <translation>Die Blogs werden gelesen</translation>
    </message>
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
        <source>Wrote the shortcut folder </source>
        <translation>Verknüpfungsordner geschrieben: </translation>
    </message>
    <message>
        <source>Wrote the bookmark file </source>
        <translation>Lesezeichendatei geschrieben: </translation>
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
        <source>Waiting for the approval in the browser</source>
        <translation>Warten auf die Zustimmung im Browser</translation>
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
        <source>Writing link %1 of %2</source>
        <translation>Link %1 von %2 wird geschrieben</translation>
    </message>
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
        <source>Ok</source>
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
        <source>Can&apos;t save settings.</source>
        <translation>Die Einstellungen können nicht gespeichert werden.</translation>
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
</context>
<context>
    <name>modMain</name>
    <message>
        <source>Linkwright is already running: its window was brought forward.</source>
        <translation>Linkwright läuft bereits: sein Fenster wurde nach vorn geholt.</translation>
    </message>
    <message>
        <source>Linkwright is already running.</source>
        <translation>Linkwright läuft bereits.</translation>
    </message>
</context>
</TS>

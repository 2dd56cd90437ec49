<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>PopupDialog</name>
    <message>
        <source>Restore failed</source>
        <comment>warning dialog text</comment>
        <translation>Wiederherstellung fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>MainFooter</name>
    <message>
        <source>Media</source>
        <translation>Medien</translation>
    </message>
</context>
</TS>

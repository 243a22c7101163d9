@echo off
rem Rotates the slide trays of the example home beside this file once, with
rem drive C: mapped onto it, so that the trays' C:\TRAYS\... paths lead into it
rem wherever the package was unpacked. Task Scheduler runs it every 15
rem minutes once install-task.cmd has made the task. Nothing is drawn (-q);
rem a run that fails adds its one-line message to kestrel.log here. A run
rem gives up waiting for a destination another program holds, or a tray
rem another run is rotating, after 10 minutes.
cd /d "%~dp0"
set "KESTREL_DRIVES=C=%~dp0"
"%~dp0..\kestrel.exe" -q --wait-limit=600 2>> "%~dp0kestrel.log"

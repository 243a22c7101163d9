@echo off
rem Makes the Task Scheduler task "kestrel example" of this user, which runs
rem run-kestrel.cmd beside this file every 15 minutes, as the Linux timers run
rem kestrel. Remove it again with: schtasks /Delete /TN "kestrel example" /F
schtasks /Create /F /TN "kestrel example" /SC MINUTE /MO 15 /TR "\"%~dp0run-kestrel.cmd\""

@echo off
echo batch %1>C:\BAT.TXT

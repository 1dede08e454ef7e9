@ECHO OFF
REM The demo's set-up program, a DOS batch file: EXECUTE runs it in DOSBox
REM with the install directory as its argument.
ECHO set up> %1\SETUP.LOG

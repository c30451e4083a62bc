{ TAVKey70.pas - the interface of TAVKey70.dll for host programs written in Pascal.

  The eight functions of the library with the types and calling rules it uses: stdcall on
  Windows; on Linux, for the native build of the library (libTAVKey70.so), the platform's
  C convention.

  Conventions shared by every function:
   - Text in and out is NUL-terminated 8-bit text in the system ANSI code page (PAnsiChar);
     the empty string is valid everywhere.
   - Output text goes into buffers that you supply, at least as large as the sizes below;
     the library never writes past them.
   - Boolean results are TAVKEY70_TRUE (-1, all bits set) or TAVKEY70_FALSE (0), nothing
     else: compare with them, not with True.
   - Call the configuration and dialog functions from one thread (your user-interface
     thread), one call at a time; the cipher functions may be called at any time.
   - EncryptPwd and DecryptPwd return a pointer into a buffer that the library owns, one per
     function and thread, valid until the same function is called again on that thread:
     copy the text (a string assignment does) and never free it. }
unit TAVKey70;

{$ifdef FPC}
  {$mode objfpc}{$H+}
{$endif}

interface

type
  TAVKey70Bool = LongInt;        { TAVKEY70_TRUE or TAVKEY70_FALSE }
  TAVKey70Window = NativeUInt;   { a window handle (HWND); 0 for no window }

const
  TAVKEY70_TRUE = -1;
  TAVKEY70_FALSE = 0;

  TAVKEY70_DB_TEXT_SIZE = 33;      { smallest size of each of ReadDB's five buffers }
  TAVKEY70_DRIVER_NAME_SIZE = 29;  { smallest size of ReadDriver's buffer }
  TAVKEY70_PWD_RESULT_SIZE = 8193; { size of the buffer behind EncryptPwd/DecryptPwd results }
  TAVKEY70_DRIVER_SLOTS = 32;      { driver slots 1..32 }

{$ifdef MSWINDOWS}
  TAVKey70Library = 'TAVKey70.dll';
  {$define TAVKEY70_STDCALL}
{$else}
  TAVKey70Library = 'TAVKey70';    { libTAVKey70.so }
{$endif}

type
  TAVKey70DBText = array[0..TAVKEY70_DB_TEXT_SIZE - 1] of AnsiChar;
  TAVKey70DriverName = array[0..TAVKEY70_DRIVER_NAME_SIZE - 1] of AnsiChar;

{ Records Path as the configuration file and loads it; shows the settings dialog first when no
  file exists there (the call can then block). Converts a file of the older format and saves
  it. TRUE when a file exists afterwards and was loaded; FALSE otherwise ('' clears the path). }
function InitConfigFile(Path: PAnsiChar): TAVKey70Bool;
  {$ifdef TAVKEY70_STDCALL}stdcall{$else}cdecl{$endif}; external TAVKey70Library name 'InitConfigFile';

{ Database record Index (1 or 2): kind as stored; server, database, login and password decoded;
  into five buffers of TAVKEY70_DB_TEXT_SIZE bytes. FALSE, writing nothing, when no path is set
  or Index is out of range. Never reads the file. }
function ReadDB(Index: LongInt; Kind, Server, Database, Login, Password: PAnsiChar): TAVKey70Bool;
  {$ifdef TAVKEY70_STDCALL}stdcall{$else}cdecl{$endif}; external TAVKey70Library name 'ReadDB';

{ Library file name of driver slot Index (1..32) into a buffer of TAVKEY70_DRIVER_NAME_SIZE
  bytes; '' when the slot is not in use. FALSE, writing nothing, when no path is set or Index
  is out of range. }
function ReadDriver(Index: LongInt; Name: PAnsiChar): TAVKey70Bool;
  {$ifdef TAVKEY70_STDCALL}stdcall{$else}cdecl{$endif}; external TAVKey70Library name 'ReadDriver';

{ Shows the modal settings dialog on its database page over Parent (may be 0). TRUE when the
  user pressed OK and the file was saved; FALSE on cancel, failure, or when no path is set.
  The native Linux build has no dialog and always returns FALSE. }
function ShowConfigProperties(Parent: TAVKey70Window): TAVKey70Bool;
  {$ifdef TAVKEY70_STDCALL}stdcall{$else}cdecl{$endif}; external TAVKey70Library name 'ShowConfigProperties';

{ As ShowConfigProperties, with the driver-interface page in front. }
function ShowDriverProperties(Parent: TAVKey70Window): TAVKey70Bool;
  {$ifdef TAVKEY70_STDCALL}stdcall{$else}cdecl{$endif}; external TAVKey70Library name 'ShowDriverProperties';

{ Scrambled form of Plain: always 32 characters. Library-owned result; see above. }
function EncryptPwd(Plain: PAnsiChar): PAnsiChar;
  {$ifdef TAVKEY70_STDCALL}stdcall{$else}cdecl{$endif}; external TAVKey70Library name 'EncryptPwd';

{ Plain text of a scrambled text in either form. Library-owned result, separate from
  EncryptPwd's. }
function DecryptPwd(Text: PAnsiChar): PAnsiChar;
  {$ifdef TAVKEY70_STDCALL}stdcall{$else}cdecl{$endif}; external TAVKey70Library name 'DecryptPwd';

{ TRUE when Plain matches the scrambled text Stored (either form), FALSE otherwise. }
function ComparePwd(Plain, Stored: PAnsiChar): TAVKey70Bool;
  {$ifdef TAVKEY70_STDCALL}stdcall{$else}cdecl{$endif}; external TAVKey70Library name 'ComparePwd';

implementation

end.

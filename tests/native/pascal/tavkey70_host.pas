{ A Pascal host program of the native library: it calls libTAVKey70.so through the
  declarations of TAVKey70.pas and checks what comes back. The configuration file is built
  here byte by byte from the documented layout, so the offsets are checked too.
  Usage: tavkey70_host FOLDER   (a writable folder for the configuration file)
  Exit code 0 when every check holds; every failed check is printed. }
program tavkey70_host;

{$mode objfpc}{$H+}

uses
  SysUtils, Classes, TAVKey70;

var
  Failures: Integer = 0;

procedure Check(Condition: Boolean; const What: string);
begin
  if Condition then
    WriteLn('ok    ', What)
  else
  begin
    WriteLn('FAIL  ', What);
    Inc(Failures);
  end;
end;

{ A text into a fixed-width field of the image, zero-terminated when shorter. }
procedure PutText(var Image: array of Byte; Offset: Integer; const Text: AnsiString);
var
  I: Integer;
begin
  for I := 1 to Length(Text) do
    Image[Offset + I - 1] := Ord(Text[I]);
end;

procedure WriteSampleFile(const Path: string);
var
  Image: array[0..4095] of Byte;
  Stream: TFileStream;
  I: Integer;
begin
  FillChar(Image, SizeOf(Image), 0);
  PutText(Image, 0, '8000');
  { Record 1 at 1024: kind, then server, database, login, password in the 32-character form. }
  PutText(Image, 1024, 'MSS Microsoft SQL Server');
  PutText(Image, 1024 + 32, AnsiString(EncryptPwd('dbhost')));
  PutText(Image, 1024 + 64, AnsiString(EncryptPwd('pos')));
  PutText(Image, 1024 + 96, AnsiString(EncryptPwd('sa')));
  PutText(Image, 1024 + 128, AnsiString(EncryptPwd('s3cret')));
  { Slot 1 at 2048 in use, slot 2 at 2080 named but not in use. }
  PutText(Image, 2048, 'card.dll');
  for I := 0 to 3 do
    Image[2048 + 28 + I] := $FF;
  PutText(Image, 2080, 'kprn.dll');
  Stream := TFileStream.Create(Path, fmCreate);
  try
    Stream.WriteBuffer(Image, SizeOf(Image));
  finally
    Stream.Free;
  end;
end;

var
  Folder, Path: string;
  Kind, Server, Database, Login, Password: TAVKey70DBText;
  Name: TAVKey70DriverName;
  Scrambled: AnsiString;
begin
  if ParamCount < 1 then
  begin
    WriteLn('usage: tavkey70_host FOLDER');
    Halt(2);
  end;
  Folder := IncludeTrailingPathDelimiter(ParamStr(1));
  Path := Folder + 'TAVKey70.cfg';

  { The cipher needs no preparation. }
  Scrambled := AnsiString(EncryptPwd('s3cret'));
  Check(Length(Scrambled) = 32, 'EncryptPwd gives 32 characters');
  Check(AnsiString(DecryptPwd(PAnsiChar(Scrambled))) = 's3cret', 'DecryptPwd reverses EncryptPwd');
  Check(ComparePwd('s3cret', PAnsiChar(Scrambled)) = TAVKEY70_TRUE, 'ComparePwd matches: -1');
  Check(ComparePwd('other', PAnsiChar(Scrambled)) = TAVKEY70_FALSE, 'ComparePwd differs: 0');
  Check(ComparePwd('s3cret', PAnsiChar(LowerCase(Scrambled))) = TAVKEY70_TRUE, 'ComparePwd takes lowercase digits');

  { Before InitConfigFile nothing is read and the buffers stay as they were. }
  Name := 'untouched';
  Check(ReadDriver(1, @Name[0]) = TAVKEY70_FALSE, 'ReadDriver before InitConfigFile: 0');
  Check(StrPas(PAnsiChar(@Name[0])) = 'untouched', 'ReadDriver before InitConfigFile writes nothing');
  Check(ShowConfigProperties(0) = TAVKEY70_FALSE, 'ShowConfigProperties without a path: 0');

  WriteSampleFile(Path);
  Check(InitConfigFile(PAnsiChar(AnsiString(Path))) = TAVKEY70_TRUE, 'InitConfigFile on the sample file: -1');
  Check(ReadDB(1, @Kind[0], @Server[0], @Database[0], @Login[0], @Password[0]) = TAVKEY70_TRUE, 'ReadDB(1): -1');
  Check(StrPas(PAnsiChar(@Kind[0])) = 'MSS Microsoft SQL Server', 'ReadDB(1) kind');
  Check(StrPas(PAnsiChar(@Server[0])) = 'dbhost', 'ReadDB(1) server decoded');
  Check(StrPas(PAnsiChar(@Database[0])) = 'pos', 'ReadDB(1) database decoded');
  Check(StrPas(PAnsiChar(@Login[0])) = 'sa', 'ReadDB(1) login decoded');
  Check(StrPas(PAnsiChar(@Password[0])) = 's3cret', 'ReadDB(1) password decoded');
  Check(ReadDB(2, @Kind[0], @Server[0], @Database[0], @Login[0], @Password[0]) = TAVKEY70_TRUE, 'ReadDB(2): -1');
  Check((Kind[0] = #0) and (Password[0] = #0), 'ReadDB(2) of an empty record: empty texts');
  Kind := 'kept';
  Check(ReadDB(3, @Kind[0], @Server[0], @Database[0], @Login[0], @Password[0]) = TAVKEY70_FALSE, 'ReadDB(3): 0');
  Check(StrPas(PAnsiChar(@Kind[0])) = 'kept', 'ReadDB(3) writes nothing');

  Check(ReadDriver(1, @Name[0]) = TAVKEY70_TRUE, 'ReadDriver(1): -1');
  Check(StrPas(PAnsiChar(@Name[0])) = 'card.dll', 'ReadDriver(1) name');
  Check(ReadDriver(2, @Name[0]) = TAVKEY70_TRUE, 'ReadDriver(2): -1');
  Check(Name[0] = #0, 'ReadDriver(2) of a slot not in use: empty name');
  Check(ReadDriver(0, @Name[0]) = TAVKEY70_FALSE, 'ReadDriver(0): 0');
  Check(ReadDriver(TAVKEY70_DRIVER_SLOTS + 1, @Name[0]) = TAVKEY70_FALSE, 'ReadDriver(33): 0');

  { The native build has no window system: the dialog exports report 0. }
  Check(ShowDriverProperties(0) = TAVKEY70_FALSE, 'ShowDriverProperties natively: 0');

  Check(InitConfigFile('') = TAVKEY70_FALSE, 'InitConfigFile(''''): 0');
  Check(ReadDriver(1, @Name[0]) = TAVKEY70_FALSE, 'ReadDriver after the path was cleared: 0');

  if Failures > 0 then
  begin
    WriteLn(Failures, ' check(s) failed');
    Halt(1);
  end;
  WriteLn('all checks passed');
end.

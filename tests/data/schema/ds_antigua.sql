-- A DS database as an older program left it. The statements before the
-- first section make the database of step 1: the tables as they were first
-- created (no repair had run yet, ds000003 without asocia, configds without
-- idlugar and fchmanif, ds000012 without viaje), with a few rows. Each
-- section "-- paso N" holds what the upgrade ladder had added by step N.
-- One statement per line group, ended by ";".

create table configds (ult_act integer,ruc varchar(12), nombre varchar(100), nro_envio integer,
  nro_mensaje integer,cap_trans varchar(200),cap_consig varchar(200));
insert into configds values (1,'21000000001','REMITENTE SA',7,9,'','');

create table ds000001 (id integer, Numero varchar(30), NombreDcl varchar(30), AnoEnv integer, NroEnv integer,
  CodAdu integer, TpoTmt varchar(1), Transportista varchar(30), TpoRgC varchar(1), DepDes varchar(4),
  ManDes varchar(8), FechaManDes varchar(8), DS integer, estado integer, numerado varchar(8),
  MatTractor varchar(25), MatSemi varchar(25), MatZorra varchar(25));
insert into ds000001 (id, Numero, NombreDcl, DS, estado, numerado) values (1, 'REF-1', 'REMITENTE SA', 501, 3, '20240105');
insert into ds000001 (id, Numero, NombreDcl, DS, estado, numerado) values (2, 'REF-2', 'REMITENTE SA', 0, 0, null);
insert into ds000001 (id, Numero, NombreDcl, DS, estado, numerado) values (3, 'REF-3', 'REMITENTE SA', 0, 0, '18991230');

create table ds000003 (codigo varchar(1), nombre varchar(30), TIPO VARCHAR(1));
insert into ds000003 values ('D','TRASLADO','S');
insert into ds000003 values ('R','REEMBARCO','S');
insert into ds000003 values ('T','TRASBORDO','M');

create table ds000002 (id integer, NroLin integer, PuerEmb VARCHAR(6), PuerDes VARCHAR(6), MARCAS VARCHAR(60),
  Descripcion VARCHAR(85), TpoBul VARCHAR(3), CntBul DOUBLE PRECISION, PesBru DOUBLE PRECISION, DTDCons integer,
  NdCons VARCHAR(12), NbCons VARCHAR(60), tiporeg VARCHAR(1), ESTADO INTEGER);
insert into ds000002 (id, NroLin, Descripcion, CntBul, PesBru) values (1, 1, 'CAJAS', 10, 1500.5);

create table ds000004 (ID INTEGER, LINEA INTEGER, ORDEN INTEGER, TIPO_TRANSPORTE INTEGER, TIPO_MANIF INTEGER,
  NUMERO_MANIF VARCHAR(8), COD_RECINTO VARCHAR(4), ARRIBO VARCHAR(8), NUMERO_CONOC VARCHAR(25), NUMERO_LINEA INTEGER,
  COD_DEPO VARCHAR(4), ANO_MOV INTEGER, NRO_STOCK DOUBLE PRECISION, CANT_BULTOS DOUBLE PRECISION,
  BRUTO DOUBLE PRECISION, TIPO_REG VARCHAR(1), TIPO INTEGER, ESTADO INTEGER);

create table ds000006 (ID INTEGER, LINEA INTEGER, LINEA_ASOC INTEGER, ORDEN INTEGER, LINEA_CONTENEDOR INTEGER,
  CANT_BULTOS DOUBLE PRECISION, PESO_BRUTO DOUBLE PRECISION, TIPO_REG VARCHAR(1), ESTADO INTEGER);
insert into ds000006 (ID, LINEA, LINEA_ASOC, ORDEN, LINEA_CONTENEDOR) values (1, 1, 1, 1, 1);
insert into ds000006 (ID, LINEA, LINEA_ASOC, ORDEN, LINEA_CONTENEDOR) values (1, 1, 1, 2, 2);
insert into ds000006 (ID, LINEA, LINEA_ASOC, ORDEN, LINEA_CONTENEDOR) values (1, 1, 2, 1, 2);
insert into ds000006 (ID, LINEA, LINEA_ASOC, ORDEN, LINEA_CONTENEDOR) values (2, 1, 1, 1, 1);

create table ds000005 (ID Integer, Orden integer, Numero VARCHAR(17), Tamano VARCHAR(10), TIPO_REG VARCHAR(1),
  ESTADO INTEGER);
insert into ds000005 values (1, 1, 'ABCU1234567', '40', '', 0);
insert into ds000005 values (1, 2, 'DEFU7654321', '20', '', 0);
insert into ds000005 values (2, 1, 'GHIU1111110', '40', '', 0);

create table ds000007 (ID Integer, ID_Contenedor integer, orden integer, precinto varchar(10), tipo_reg varchar(1),
  estado integer);
insert into ds000007 values (1, 1, 1, 'PR-11', '', 0);
insert into ds000007 values (1, 2, 1, 'PR-21', '', 0);

create table DUA00062 (nombre varchar(30), direccion varchar(30), ruc varchar(12), mail varchar(200),
  tipo_doc integer);
create table DUA00004 (TIPO INTEGER, CODIGO VARCHAR(12), NOMBRE VARCHAR(30));
create table DS000008 (codigo varchar(6),lugar varchar(6),nombre varchar(40));

create table ds000012 (iD_dS INTEGER, orden integer, CODIGOERROR VARCHAR(4), DESCRIPCION VARCHAR(200),
  AYUDA VARCHAR(200), TIPO_ERROR VARCHAR(1));
CREATE UNIQUE INDEX ds000012PX ON ds000012 (iD_dS,orden);

-- paso 2
 ALTER TABLE ds000001 ADD CLIENTE VARCHAR(200);

-- paso 3
ALTER TABLE ds000002 ADD YMDDPARARA VARCHAR(10);

-- paso 4
ALTER TABLE ds000001 ADD tipo_manif integer;
ALTER TABLE ds000001 ADD tipo_transp integer;
ALTER TABLE ds000001 ADD depo_manif integer;
CREATE TABLE ds000010 (id_ds integer, linea_ds integer, orden integer, conoc integer, linea integer,
  bultos DOUBLE PRECISION, estado integer, numerado integer, operacion varchar(1));
-- Two DST associations of one line with the same order.
insert into ds000010 values (1, 1, 1, 4001, 1, 5, 2, 1, '');
insert into ds000010 values (1, 1, 1, 4001, 2, 3, 0, 0, 'A');

-- paso 5
create table ds000011(id_ds integer, linea_ds integer, orden integer, coddocumento varchar(4),
  numdocumnento varchar(25), imagen integer, tiporeg varchar(1));
-- Two workstations saved the DS at once (no transactions then): its document twice.
insert into ds000011 values (1, 0, 0, 'FAC', 'F-1', 0, '');
insert into ds000011 values (1, 0, 0, 'FAC', 'F-1', 0, '');
ALTER TABLE ds000012 ADD viaje integer;

-- paso 7
ALTER TABLE ds000001 ADD fechaIngreso timestamp;

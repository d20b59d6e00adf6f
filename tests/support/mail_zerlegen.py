# Takes a mail apart with Python's standard parser and prints what the tests compare, as JSON.
import base64, email, email.policy, email.utils, json, re, sys

def zerlegen(pfad):
    with open(pfad, "rb") as datei:
        roh = datei.read()
    mail = email.message_from_bytes(roh, policy=email.policy.default)
    # The older interface lists a parameter's plain and extended (RFC 2231) forms side by side.
    alt = email.message_from_bytes(roh)

    maengel = [repr(m) for m in mail.defects]
    kopf = {}
    for name, wert in mail.items():
        kopf.setdefault(name, []).append(str(wert))
        maengel += [repr(m) for m in getattr(wert, "defects", ())]

    text, anhaenge = "", []
    for teil, alter_teil in zip(mail.walk(), alt.walk()):
        if teil.is_multipart():
            continue
        maengel += [repr(m) for m in teil.defects]
        if teil.get_content_disposition() == "attachment":
            erweitert, schlicht = "", ""
            for schluessel, wert in alter_teil.get_params(header="content-disposition") or []:
                if isinstance(wert, tuple):
                    erweitert = email.utils.collapse_rfc2231_value(wert)
                elif schluessel == "filename":
                    # Folded at its own blanks: unfolding takes out only the line breaks.
                    schlicht = re.sub(r"\r?\n(?=[ \t])", "", wert)
            anhaenge.append({
                "ContentType": teil.get_content_type(),
                "Dateiname": erweitert,
                "DateinameAscii": schlicht,
                "Bytes": base64.b64encode(teil.get_payload(decode=True)).decode(),
            })
        elif teil.get_content_type() == "text/plain":
            text = teil.get_content()

    return {"Kopf": kopf, "ContentType": mail.get_content_type(), "Text": text,
            "Anhaenge": anhaenge, "Maengel": maengel}


# One JSON list, one entry per file named on the command line.
print(json.dumps([zerlegen(pfad) for pfad in sys.argv[1:]]))
